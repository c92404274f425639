// GL entry points of the GL back end. OpenGL 1.1 comes from libGL, opened
// with the first GL device (g_gl11, evplat/d3d8/d3d8_gl_libs.h); every newer
// function is fetched through the presenter's proc-address call, so the same
// table works on an EGL context and on a window's context.
#pragma once

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "evplat/d3d8/d3d8_gl_libs.h"

namespace evd3d {

#define EVD3D_GL_FUNCS(X)                                                  \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                 \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                       \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                 \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                       \
  X(PFNGLBUFFERDATAPROC, BufferData)                                       \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                 \
  X(PFNGLBUFFERSTORAGEPROC, BufferStorage)                                 \
  X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                               \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                     \
  X(PFNGLFENCESYNCPROC, FenceSync)                                         \
  X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                               \
  X(PFNGLDELETESYNCPROC, DeleteSync)                                       \
  X(PFNGLCREATESHADERPROC, CreateShader)                                   \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                   \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                 \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                     \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                           \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                   \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                 \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                   \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                     \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                         \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                       \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                 \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                       \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                         \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                         \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                         \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                         \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                       \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                       \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                           \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                           \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                             \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                             \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                       \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)             \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)           \
  X(PFNGLVERTEXATTRIBFORMATPROC, VertexAttribFormat)                       \
  X(PFNGLVERTEXATTRIBBINDINGPROC, VertexAttribBinding)                     \
  X(PFNGLBINDVERTEXBUFFERPROC, BindVertexBuffer)                           \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                     \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                               \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)               \
  X(PFNGLDRAWRANGEELEMENTSBASEVERTEXPROC, DrawRangeElementsBaseVertex)     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                             \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                       \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                             \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                   \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)             \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)               \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                             \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                           \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                     \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                           \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                     \
  X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                   \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                 \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                                     \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                               \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                     \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                         \
  X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                         \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                       \
  X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)

struct GlApi {
#define EVD3D_GL_DECL(type, name) type name = nullptr;
  EVD3D_GL_FUNCS(EVD3D_GL_DECL)
#undef EVD3D_GL_DECL
  bool s3tc = false;
  int maxTextureSize = 0;
  // Fills the table; false with the first missing name in *why.
  bool Load(void* (*getProc)(const char*), std::string* why);
};

}  // namespace evd3d
