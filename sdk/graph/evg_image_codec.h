// Image file codecs: DDS (DXT1 to DXT5), BMP, TGA and JPEG readers into an
// EvImage, and BMP and JPEG writers, over engine streams. JPEG goes through
// libjpeg with a source and a destination manager of our own over the stream.
// Every reader has a file form that opens the path through the engine file
// system, decodes and closes it; so do the two writers.
//
// Failure rule: a null stream or image, a failed check, a short read or a
// header that promises more than the data holds gives false and one line on
// the "Graph" log; the image then keeps no pixels of the attempt and nothing
// is read or written outside a buffer. The JPEG codecs use a process-wide
// stream slot and failed flag: main thread only.
#pragma once

#include <cstdint>

namespace ev_base {
class EvArchive;
}
class EvImage;

// Sizes that bound what a header may ask for.
constexpr int kEvDdsHeaderSize = 128;
constexpr int kEvBmpHeaderSize = 54;
constexpr int kEvTgaHeaderSize = 18;
// libjpeg is fed and drained in blocks of this size.
constexpr int kEvJpegBlockSize = 4096;

bool EvImageCodec_ReadDds(ev_base::EvArchive* stream, EvImage* image);
bool EvImageCodec_ReadBmp(ev_base::EvArchive* stream, EvImage* image);
bool EvImageCodec_ReadTga(ev_base::EvArchive* stream, EvImage* image);
bool EvImageCodec_ReadJpeg(ev_base::EvArchive* stream, EvImage* image);
bool EvImageCodec_WriteBmp(ev_base::EvArchive* stream, const EvImage* image);
bool EvImageCodec_WriteJpeg(ev_base::EvArchive* stream, const EvImage* image);

bool EvImageCodec_ReadDds(const char* path, EvImage* image);
bool EvImageCodec_ReadBmp(const char* path, EvImage* image);
bool EvImageCodec_ReadTga(const char* path, EvImage* image);
bool EvImageCodec_ReadJpeg(const char* path, EvImage* image);
bool EvImageCodec_WriteBmp(const char* path, const EvImage* image);
bool EvImageCodec_WriteJpeg(const char* path, const EvImage* image);

// True when the first two bytes are a JPEG start-of-image marker (FF D8).
bool EvImageCodec_IsJpeg(const void* bytes);
// Marks the JPEG read in progress as failed: it returns false when it ends.
void EvImageCodec_SetJpegFailed();

// DXT blocks to RGBA (top row first): blocks of 4 x 4 texels row by row,
// texels beyond the image skipped; DXT2 and DXT4 colours are un-premultiplied.
// `format` is EVIMAGE_DXT1 .. EVIMAGE_DXT5; false when the block data is
// shorter than the image needs or the format is another.
bool EvImageCodec_DecodeDxt(int32_t format, const uint8_t* blocks, int64_t blockBytes, int32_t width,
                            int32_t height, uint8_t* rgba);
// Bytes of the blocks of a width x height image in that format (0 for a
// format that is no DXT).
int64_t EvImageCodec_DxtSize(int32_t format, int32_t width, int32_t height);
