// Skins and their material libraries from description lines. The statements
// of a "skin KIND NAME" block are gathered first and turned into an engine
// skin only once the skeleton it binds to is complete, so a block may stand
// before the bones it names. Every check that fails writes one
// "file:line: why" line on stderr and the skin is not made.
//
// Statements of a skin block (KIND skel, va or spec):
//   hidden | deform_always                 the skin's flags
//   material standard|blend NAME           starts a material of the skin's
//                                          library; the lines below set it
//     texture base|specular|layer1|layer1_mask|layer2|layer2_mask FILE
//     textures FILE1 FILE2 [MASK]          a blend material's textures
//     two_sided 0|1    frame_driven 0|1    blend CODE TEXT
//     specular CODE TEXT                   a standard material's mode
//     colour ambient|diffuse|emissive|specular R G B A
//     power F   opacity F   tint R G B     factor F (blend)
//     key FRAME OPACITY R G B              a standard key: opacity, tint
//     key FRAME OPACITY FACTOR             a blend key: opacity, factor
//   section MATERIAL [TEXTURE]             starts a drawable part
//     tri A B C                            a triangle of vertex indices
//   vertex X Y Z U V [NX NY NZ]            a render vertex at rest (model
//                                          space; normal (0, 0, 1) unless given)
//     weight BONE W                        skel: an influence of the last
//                                          vertex; BONE an index or a name
//   cuboid CX CY CZ HX HY HZ [BONE]        24 vertices and 12 triangles of a
//                                          box into the current section, each
//                                          face mapped 0..1; skel: all on BONE
//   frame ALPHA SCALE DX DY DZ             va: a frame of the base vertices
//                                          scaled about the origin and moved
//   pulse N ALPHA_A SCALE_A ALPHA_B SCALE_B  va: N frames from A to B at the
//                                          middle and back to A
//   grid POINTS_PER_ROW SUB_STEPS          spec: the grid's shape
//     point X Y Z
// A skeletal skin's bone-space positions come from each bone's first frame
// (identity for a bone without frames).
#pragma once

#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "actor/ev_skin.h"

namespace tool {

struct SkinLine {
  int number = 0;
  std::vector<std::string> words;
};

// One "skin KIND NAME" block: its head and the lines up to its "end".
struct SkinText {
  std::string file;  // the description, for messages
  int number = 0;    // the line of the head
  std::string kind;
  std::string name;
  std::vector<SkinLine> lines;
};

// Where bones and textures are looked up.
struct SkinContext {
  const std::vector<SBone>* bones = nullptr;  // null: the skin names no bone
  std::string textureDir;                     // empty: textures are not looked for
};

// The skin the block describes, or null after its error line.
EV_Skin* BuildSkin(const SkinText& text, const SkinContext& context);

// Writes "file:line: why" on stderr; false.
bool SkinFail(const std::string& file, int line, const std::string& why);

}  // namespace tool
