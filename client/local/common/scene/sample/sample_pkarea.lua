
PkAreas = {}
