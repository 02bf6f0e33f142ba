#pragma once
// GDI+ start-up and shut-down, image encoders looked up by MIME type, and loading and saving a
// CLxBitmap through an IStream. Windows only.

#if defined(_WIN32)
#include <objidl.h>
#include <windows.h>

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxBoardApi.h>

class LXBOARD_API CLxGdiplusUtil {
public:
    class LXBOARD_API CGdiplus {
    public:
        // Start GDI+ once per module at start-up; the first call in the process also reads the
        // encoder list. Null when GDI+ cannot start.
        static void* InitGdiPlus();
        static void ExitGdiPlus(void* token);
        // All zero when the system has no encoder of that type.
        static const GUID& GetBmpCodecID();
        static const GUID& GetJpgCodecID();
        static const GUID& GetGifCodecID();
        static const GUID& GetEmfCodecID();
        static const GUID& GetTifCodecID();
        static const GUID& GetPngCodecID();
    };

    // What Load found out about a picture it could not use.
    struct LoadInfo {
        UINT width = 0;  // the size the picture declares (0 when it is no picture)
        UINT height = 0;
        bool tooLarge = false;  // over the picture bound (below)
    };
    // Pictures larger than this many pixels a side, or this many pixels in all, are refused.
    static constexpr UINT kMaxPictureSide = 16384;
    static constexpr unsigned long long kMaxPicturePixels = 256ULL * 1000 * 1000;

    // Decodes the stream into a new 32-bit bitmap. FALSE (bitmap empty) when it is not an image,
    // when the picture is over the bound (info->tooLarge) or when it cannot be drawn.
    BOOL Load(IStream* stream, CLxBitmap& bitmap, LoadInfo* info = nullptr);
    // Encodes with the given encoder; the JPEG encoder gets the quality, lowered to 100.
    BOOL Save(IStream* stream, const GUID& encoder, CLxBitmap& bitmap, DWORD quality);
};
#endif
