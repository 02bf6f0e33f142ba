#pragma once
// Wire protocol of the touch sensor: 64-byte HID reports carry frames of at most 61 packet bytes;
// packets carry a part/kind code, the device tick, a body and a CRC-16/X-25. Pure data
// processing: no threads, no handles. Every field read from the device is checked against the
// bytes actually received; a packet that does not hold what it declares is dropped.

#include <cstddef>
#include <cstdint>

namespace kv7_hid_library {

constexpr int kReportLength = 64;
constexpr int kFramePayload = 61;
constexpr int kAssemblyBuffer = 512;
constexpr int kOutgoingBuffer = 516;
constexpr int kMaxCommandText = kOutgoingBuffer - 11;  // 505

enum Kv7FrameType : uint8_t {
    FRAME_TEXT_MORE = 0x00,
    FRAME_TEXT_LAST = 0x01,
    FRAME_BINARY_MORE = 0x80,
    FRAME_BINARY_LAST = 0x81,
};

enum Kv7PartBits : uint16_t {
    PART_MAIN = 0x1000,
    PART_CAM1 = 0x2000,
    PART_CAM2 = 0x4000,
    PART_SUB = 0x8000,
};

enum Kv7PacketCode : uint16_t {
    PKT_VER = 0x000,
    PKT_OBJ = 0x003,
    PKT_MSG = 0x006,
    PKT_CMD = 0x007,
    PKT_RSP = 0x008,
    PKT_RSC = 0x009,
    PKT_RSE = 0x00A,
    PKT_STT = 0x00C,
    PKT_VERSION_PROBE = 0x104,
    PKT_VERSION_ANSWER = 0x105,
    PKT_TPT = 0x300,
    PKT_GST = 0x301,
    PKT_DVC = 0x302,
    PKT_IRD = 0x801,
    PKT_ITD = 0x802,
    PKT_PRV = 0x805,
};
constexpr uint16_t kImagePacketBit = 0x800;
constexpr uint16_t kUncheckedDvcCode = 0x1302;  // main module device state: CRC not tested
constexpr uint16_t kCommandCode = 0x1007;       // main module command text
constexpr uint16_t kCrcResidue = 0xF0B8;

enum Kv7ReportType : uint16_t {
    REPORT_MSG = 0,
    REPORT_OBJ = 1,
    REPORT_OBC = 2,
    REPORT_DTC = 3,
    REPORT_IRD = 4,
    REPORT_ITD = 5,
    REPORT_PRV = 6,
    REPORT_CMD = 7,
    REPORT_RSP = 8,
    REPORT_RSE = 9,
    REPORT_STT = 10,
    REPORT_DVC = 11,
    REPORT_TPT = 12,
    REPORT_GST = 13,
    REPORT_VER = 14,
};

#pragma pack(push, 1)
// Report record: a 14-byte header followed by the payload of its type. A consumer that keeps a
// report copies exactly `size` bytes.
struct Kv7Report {
    uint16_t type;
    uint16_t tick;
    char partId[8];
    uint16_t size;
};

struct Kv7MsgPayload {
    char text[254];
};
struct Kv7ObjPayload {
    uint16_t count;
    float start[11];
    float end[11];
};
struct Kv7ObcPayload {
    uint16_t count;
    float start;
    float end;
};
struct Kv7DtcPayload {
    uint16_t count;
    uint32_t start[10];
    uint32_t end[10];
};
struct Kv7ImagePayload {
    uint16_t total;
    uint16_t offset;
    uint16_t length;
    uint8_t data[1];
};
struct Kv7PrvPayload {
    uint16_t rowCount;
    uint16_t rowIndex;
    uint16_t length;
    uint8_t data[1];
};
struct Kv7CmdPayload {
    uint16_t id;
    char text[440];
};
struct Kv7RspPayload {
    uint16_t id;
    uint8_t final;
    char text[440];
};
struct Kv7SttPayload {
    char text[440];
};
struct Kv7DvcPayload {
    uint8_t flag, touchObjectCount, mouseButtons, mouseWheel;
    uint16_t mousePosX, mousePosY;
    float touchPosX, touchPosY;
    uint8_t keyboardModifier, keyboardReserved, keyboardKeys[6];
};
struct Kv7TouchPointWire {
    uint16_t x, y, width, height, state;
};
struct Kv7TptPayload {
    uint16_t guessObjCount;
    uint16_t count;
    Kv7TouchPointWire points[1];
};
struct Kv7GstPayload {
    uint8_t groupId, gesture;
    uint16_t feasibleGestureMask, x, y, width, height;
    float zoom;
    char message[242];
};
struct Kv7VerPayload {
    uint16_t nv, minor, major, modelNumber;
    char text1[11];
    char text2[8];
};
#pragma pack(pop)

static_assert(sizeof(Kv7Report) == 14);
static_assert(sizeof(Kv7Report) + sizeof(Kv7MsgPayload) == 268);
static_assert(sizeof(Kv7Report) + sizeof(Kv7ObjPayload) == 104);
static_assert(sizeof(Kv7Report) + sizeof(Kv7ObcPayload) == 24);
static_assert(sizeof(Kv7Report) + sizeof(Kv7DtcPayload) == 96);
static_assert(sizeof(Kv7Report) + sizeof(Kv7CmdPayload) == 456);
static_assert(sizeof(Kv7Report) + sizeof(Kv7RspPayload) == 457);
static_assert(sizeof(Kv7Report) + sizeof(Kv7SttPayload) == 454);
static_assert(sizeof(Kv7Report) + sizeof(Kv7DvcPayload) == 38);
static_assert(sizeof(Kv7Report) + sizeof(Kv7GstPayload) == 272);
static_assert(sizeof(Kv7Report) + sizeof(Kv7VerPayload) == 41);
static_assert(sizeof(Kv7TouchPointWire) == 10);

// The payload that follows a report header, typed by the caller after checking `type`.
template <class T>
const T* Kv7Payload(const Kv7Report* report) {
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(report) + sizeof(Kv7Report));
}

// CRC register after `length` bytes, not complemented.
uint16_t Crc16X25(const uint8_t* data, size_t length);
// Writes the complemented register after `length` bytes, low byte first; returns length + 2.
size_t AppendCrc16(uint8_t* data, size_t length);
// A packet whose register over all its bytes (CRC included) ends at the residue.
bool Kv7CrcMatches(const uint8_t* packet, size_t length);

// Text-command packet (code 0x1007) into `out` (room kOutgoingBuffer); false when the text does
// not fit.
bool Kv7BuildTextPacket(const char* text, size_t length, uint8_t packetId, uint8_t* out,
                        uint16_t* packetLength);
// One complete 64-byte report holding a version packet for the part bits given: the probe
// (kind 0x104), the full request (kind 0x000, 33 bytes) or the short request (kind 0x105).
void Kv7BuildVersionProbe(uint16_t partBits, uint8_t report[kReportLength]);
void Kv7BuildVersionRequest(uint16_t partBits, uint8_t report[kReportLength]);
void Kv7BuildShortVersionRequest(uint16_t partBits, uint8_t report[kReportLength]);

// Cuts a packet into text frames; `write` sends one 64-byte report and tells success. Stops at
// the first failed write; the result is the success of the last write.
template <class Write>
bool Kv7FramePacket(const uint8_t* packet, size_t length, Write&& write) {
    uint8_t report[kReportLength] = {1, FRAME_TEXT_MORE, kFramePayload};
    size_t full = length == 0 ? 0 : (length - 1) / kFramePayload;
    size_t at = 0;
    for (size_t i = 0; i < full; ++i, at += kFramePayload) {
        for (int b = 0; b < kFramePayload; ++b) report[3 + b] = packet[at + b];
        if (!write(static_cast<const uint8_t*>(report))) return false;
    }
    size_t rest = length - at;
    for (int b = 0; b < kFramePayload; ++b) report[3 + b] = b < static_cast<int>(rest) ? packet[at + b] : 0;
    report[1] = FRAME_TEXT_LAST;
    report[2] = static_cast<uint8_t>(rest);
    return write(static_cast<const uint8_t*>(report));
}

// Appends the digit of a camera (and "-1" for its sub camera) to a name in an 8-byte area.
void AppendPartSuffix(char name[8], uint16_t partBits);

// Packet assembler and parser: joins incoming frames, tests the CRC and turns each packet into
// report records for its notify target. Runs on the read thread only.
class CMmPkt {
public:
    class IMmPktNotify {
    public:
        virtual bool IsWaitedId(uint8_t packetId) = 0;
        virtual void OnWaitedId(uint8_t packetId) = 0;
        virtual void OnPacketCode(uint16_t code) = 0;
        virtual void OnReport(const Kv7Report* report, bool waited) = 0;
        virtual void OnVersionProbeAnswer(uint16_t partBits, uint16_t value) = 0;

    protected:
        ~IMmPktNotify() = default;
    };

    explicit CMmPkt(IMmPktNotify* notify) : m_notify(notify) {}

    void OnInputReport(const uint8_t* report, int length);
    // Parses one accepted packet; `length` counts the bytes that belong to it (CRC excluded).
    void ParsePacket(const uint8_t* packet, size_t length, bool waited);

    uint16_t TextFill() const { return m_textFill; }
    uint16_t BinaryFill() const { return m_binFill; }
    uint16_t PendingDataLength() const { return m_pendingLength; }

private:
    void CompleteText();
    void CompleteBinary();
    void Emit(const Kv7Report* report, bool waited);

    IMmPktNotify* m_notify;
    uint8_t m_text[kAssemblyBuffer] = {};
    uint16_t m_textFill = 0;
    uint8_t m_bin[kAssemblyBuffer] = {};
    uint16_t m_binFill = 0;
    uint16_t m_pendingLength = 0;
    uint16_t m_headerEnd = 0;
};

}  // namespace kv7_hid_library
