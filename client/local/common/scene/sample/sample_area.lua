
Areas = {}
