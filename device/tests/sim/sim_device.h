#pragma once
// Simulated touch sensor (test equipment): speaks the wire protocol over 64-byte reports. It
// answers text commands (echo and response with the command's id), version probes and version
// requests, remembers the last instant mode it was given, and streams touch reports, messages
// and image packets in their frames. It holds feature reports by id, as a HID device's query
// handle reads and writes them (a wireless receiver's presence report, for one).

#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kv7sim {

using Bytes = std::vector<uint8_t>;

// Frames of one packet as the device sends them (text or binary frame types).
std::vector<Bytes> DeviceFrames(const Bytes& packet, bool binary);
// A device packet: code, tick, body and (unless withCrc is false) the CRC.
Bytes DevicePacket(uint16_t code, uint16_t tick, const Bytes& body, bool withCrc = true);

class SimDevice {
public:
    // Receives every input report the device produces (64 bytes each).
    using Sink = std::function<void(const uint8_t* report, int length)>;

    void SetSink(Sink sink);

    // How the device answers a command text: by default an echo and a final response "OK".
    // Texts beginning with "quiet" get no answer, "echo" only the echo, "flagged" a response
    // whose byte 4 is set (answers the id, gives no report).
    void OnOutputReport(const uint8_t* report, int length);

    void SetProbeAnswer(uint16_t value) { m_probeAnswer = value; }
    void SetModelNumber(uint16_t value) { m_modelNumber = value; }

    // Streams.
    void SendTouch(uint16_t partBits, uint16_t tick, const std::vector<std::array<uint16_t, 5>>& points);
    void SendTextMessage(const std::string& sender, const std::string& text);
    // A camera's image chunk (IRD or ITD code) with `ranges` detection ranges: the first as a pair
    // of floats, all of them as pairs of words (100 + 10 i, 200 + 10 i).
    void SendImageChunk(uint16_t code, uint16_t total, uint16_t offset, const Bytes& chunk,
                        uint16_t ranges = 1, float firstStart = 0, float firstEnd = 0);
    // Object ranges of a camera: (start, end) pairs of floats.
    void SendObjects(uint16_t partBits, uint16_t tick, const std::vector<std::array<float, 2>>& ranges);
    // The main module's device state: 24 bytes, sent without a CRC as the frame does.
    void SendDeviceState(uint16_t tick, const Bytes& state);
    void SendRaw(const Bytes& report);
    void SendGesture(uint8_t groupId, uint8_t gesture, uint16_t x, uint16_t y, const std::string& message);
    // One row of a camera's side-view image (row indexes count from the middle).
    void SendPreviewRow(uint16_t partBits, int16_t rows, int16_t row, const Bytes& gray);

    // Feature reports. Byte 0 of a buffer is the report id; a read fills the report's contents
    // after it and zeroes the rest. Reading or writing an id the device does not have, or with a
    // buffer shorter than the report, fails.
    void SetFeatureReport(uint8_t id, const Bytes& contents);
    void RemoveFeatureReport(uint8_t id);
    bool GetFeature(uint8_t* buffer, int length);
    bool SetFeature(const uint8_t* buffer, int length);
    Bytes FeatureReport(uint8_t id) const;  // empty when the device has no such report
    int FeatureReads(uint8_t id) const;     // reads asked for, failed ones too

    struct Command {
        uint8_t id;
        std::string text;
    };
    std::vector<Command> Commands() const;
    std::vector<uint16_t> RawCodes() const;  // codes of single-report packets (version packets)
    std::string LastInstantMode() const;
    int InstantModeCount() const;
    void ClearLog();

private:
    void Emit(const std::vector<Bytes>& frames);
    void OnPacket(const Bytes& packet);

    mutable std::mutex m_mutex;
    Sink m_sink;
    Bytes m_assembly;
    std::vector<Command> m_commands;
    std::vector<uint16_t> m_rawCodes;
    std::string m_lastInstantMode;
    int m_instantModeCount = 0;
    uint16_t m_probeAnswer = 0;
    uint16_t m_modelNumber = 0x3100;
    std::map<uint8_t, Bytes> m_features;
    std::map<uint8_t, int> m_featureReads;
};

}  // namespace kv7sim
