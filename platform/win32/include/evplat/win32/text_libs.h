// The font libraries, opened at their first use (evplat/win32/lib_loader.h):
// FreeType draws the glyphs of GDI fonts and of the UI's "ft" fonts, and
// fontconfig finds the files of the faces that fonts.ini names. Only the
// types, constants and macros come from their headers.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <string>

#include "evplat/win32/lib_loader.h"

#define EVPLAT_FREETYPE_FUNCTIONS(X) \
  X(FT_Init_FreeType)                \
  X(FT_Done_FreeType)                \
  X(FT_New_Face)                     \
  X(FT_New_Memory_Face)              \
  X(FT_Done_Face)                    \
  X(FT_Select_Charmap)               \
  X(FT_Set_Pixel_Sizes)              \
  X(FT_Select_Size)                  \
  X(FT_Set_Transform)                \
  X(FT_Get_Char_Index)               \
  X(FT_Load_Glyph)                   \
  X(FT_Load_Char)                    \
  X(FT_Render_Glyph)                 \
  X(FT_GlyphSlot_Embolden)
#define EVPLAT_FONTCONFIG_FUNCTIONS(X) \
  X(FcInit)                            \
  X(FcPatternCreate)                   \
  X(FcPatternAddString)                \
  X(FcConfigSubstitute)                \
  X(FcDefaultSubstitute)               \
  X(FcFontMatch)                       \
  X(FcPatternGetString)                \
  X(FcPatternGetInteger)               \
  X(FcPatternDestroy)

namespace evplat {

struct FreeTypeLib {
  EVPLAT_FREETYPE_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EVPLAT_FREETYPE_FUNCTIONS)
};
struct FontconfigLib {
  EVPLAT_FONTCONFIG_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EVPLAT_FONTCONFIG_FUNCTIONS)
};

// Filled by the first load that finds everything.
extern FreeTypeLib g_freeType;
extern FontconfigLib g_fontconfig;
// Their loaders (libfreetype.so.6, libfontconfig.so.1).
LibLoader& FreeTypeLoader();
LibLoader& FontconfigLoader();

// Fill the table at the first call (see LibLoader::Load); false with the
// reason in *why.
inline bool LoadFreeType(std::string* why) { return FreeTypeLoader().Load(g_freeType, why); }
inline bool LoadFontconfig(std::string* why) { return FontconfigLoader().Load(g_fontconfig, why); }

}  // namespace evplat
