#pragma once
// Conversion of reports into the flat interface's callbacks: tracks touch contacts across
// touch-point reports and turns their states into down, move and up; scales touch and gesture
// coordinates to the target monitor; assembles side-view camera rows into an image; joins image
// data chunks per camera; widens range reports into buffers of their own. Platform-neutral: the
// monitor and the image's pixel memory come from outside. Runs on one thread (the opening one).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Kv70Device.h"
#include "kv70_sink.h"

namespace kv70flat {

// The target monitor: size and top-left corner in virtual-screen pixels.
struct Kv70MonitorArea {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// Pixel memory of the side-view image: 32 bits a pixel, rows bottom-up (memory row 0 is the
// picture's bottom row), width pixels a row.
class IKv70PixelStore {
public:
    virtual ~IKv70PixelStore() = default;
    // Replaces any image by a cleared one; false when it cannot be had (no image then).
    virtual bool Create(int width, int height) = 0;
    virtual void Destroy() = 0;
    virtual uint32_t* Bits() = 0;  // null without an image
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

// Pixel memory on the heap (tests, fuzzing, programs without a display).
class CKv70HeapPixels final : public IKv70PixelStore {
public:
    bool Create(int width, int height) override;
    void Destroy() override;
    uint32_t* Bits() override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

private:
    std::vector<uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

// Scales a device value (0..0x7FFF spans the monitor) as the touch and gesture records carry it.
struct Kv70Scaled {
    int32_t x, y, width, height;
};
Kv70Scaled Kv70ScaleToMonitor(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              const Kv70MonitorArea& area, int32_t coordinateMode);

// Index of a camera from a part id: its fourth character minus "1", as a byte (207 for a part
// id of three letters). A camera and its sub camera share it.
uint8_t Kv70PartIndex(const char* partId);
// The side-view camera whose rows a part id carries, numbered as the camera modes and the
// "sideview" texts select them: 0 and 1 the main cameras ("PRV1", "PRV2"), 2 and 3 their sub
// cameras ("PRV1-1", "PRV2-1"); a part id without a camera digit matches none (207).
int Kv70SideViewCameraOf(const char* partId);

class CKv70ReportConverter final : public IKv70ReportSink {
public:
    using TargetMonitor = std::function<Kv70MonitorArea()>;

    CKv70ReportConverter(std::unique_ptr<IKv70PixelStore> image, TargetMonitor target);

    // The program's callbacks (copied); null entries are skipped.
    void SetCallbacks(const Kv70DeviceCallbacks& table) { m_callbacks = table; }
    const Kv70DeviceCallbacks& Callbacks() const { return m_callbacks; }
    void SetCoordinateMode(int32_t mode) { m_coordinateMode = mode; }
    int32_t CoordinateMode() const { return m_coordinateMode; }
    // Selects the camera whose side-view rows are assembled, and starts the image over.
    void SelectSideViewCamera(int camera);
    int SideViewCamera() const { return m_sideViewCamera; }
    void DropRowMarks() {
        m_rowMarks.clear();
        m_rowsMarked = 0;
    }

    // IKv70ReportSink
    void OnOpen(const char* path) override;
    void OnClose(const char* path) override;
    void OnFirmwareDownload(const char* path, bool downloading) override;
    void OnMSG(const char* path, uint16_t tick, const char* partId, const char* text) override;
    void OnOBJ(const char* path, uint16_t tick, const char* partId, const float* starts, const float* ends,
               uint16_t count, int held) override;
    void OnOBC(const char* path, uint16_t tick, const char* partId, const float* starts, const float* ends,
               uint16_t count, int held) override;
    void OnDTC(const char* path, uint16_t tick, const char* partId, const int32_t* starts,
               const int32_t* ends, uint16_t count, int held) override;
    void OnIRD(const char* path, uint16_t tick, const char* partId, int16_t totalLength, int16_t offset,
               const uint8_t* chunk, int16_t chunkLength) override;
    void OnITD(const char* path, uint16_t tick, const char* partId, int16_t totalLength, int16_t offset,
               const uint8_t* chunk, int16_t chunkLength) override;
    void OnPRV(const char* path, uint16_t tick, const char* partId, int16_t rowCount, int16_t rowIndex,
               const uint8_t* row, int16_t rowLength) override;
    void OnCMD(const char* path, uint16_t tick, const char* partId, uint16_t id, const char* text) override;
    void OnRSP(const char* path, uint16_t tick, const char* partId, uint16_t id, uint8_t isFinal,
               const char* text) override;
    void OnDVC(const char* path, uint16_t tick, const char* partId, const Kv70DevicePacket* packet) override;
    void OnTPT(const char* path, uint16_t tick, int16_t count, int16_t guessObjCount,
               const uint8_t* points) override;
    void OnGST(const char* path, uint16_t tick, const kv7_hid_library::Kv7GstPayload& gesture) override;
    void OnVER(const char* path, uint16_t tick, const char* partId, const int16_t* versionWords) override;

private:
    struct DataSlots {
        std::vector<std::vector<uint8_t>> blocks;  // one whole block per camera
    };
    template <class Range>
    struct RangeBuffer {
        std::vector<Range> entries;  // only grows
    };
    struct Contact {
        int32_t state = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;  // raw device units
    };

    void Assemble(DataSlots& slots, bool ird, const char* path, uint16_t tick, const char* partId,
                  int16_t totalLength, int16_t offset, const uint8_t* chunk, int16_t chunkLength);
    template <class Range, class Value>
    const Range* Widen(RangeBuffer<Range>& buffer, size_t minimum, Value unset, const Value* starts,
                       const Value* ends, uint16_t count, int held);

    Kv70DeviceCallbacks m_callbacks{};
    std::unique_ptr<IKv70PixelStore> m_image;
    TargetMonitor m_target;
    std::vector<uint8_t> m_rowMarks;
    size_t m_rowsMarked = 0;
    int m_sideViewCamera = 0;
    int32_t m_coordinateMode = Kv70ScreenCoordinate;
    DataSlots m_ird, m_itd;
    RangeBuffer<Kv70RangeF> m_obj, m_obc;
    RangeBuffer<Kv70RangeI> m_dtc;
    std::vector<Contact> m_contacts;       // only grows
    std::vector<Kv70TouchPoint> m_points;  // reused from report to report
};

}  // namespace kv70flat
