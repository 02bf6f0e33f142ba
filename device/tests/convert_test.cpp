// Reports into flat callbacks: contact tracking, scaling to the target monitor, side-view rows,
// image data blocks, range buffers, versions and gestures; the dispatch of report records; and
// the monitor list's selection rules in both of its variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kv70_convert.h"
#include "kv70_monitors.h"
#include "kv70_text.h"

using namespace kv70flat;
using namespace kv7_hid_library;

namespace {

using Bytes = std::vector<uint8_t>;

// Collects what the callbacks deliver, copied out of the pointers they receive, so a test can look
// at it after the converter call has returned. Images are the exception to the lists: the count
// grows, but only the pixels and size of the latest one are kept.
struct Calls {
    std::vector<std::vector<Kv70TouchPoint>> touches;
    std::vector<int32_t> guesses;
    int images = 0;
    std::vector<uint32_t> lastImage;
    int32_t imageWidth = 0, imageHeight = 0;
    std::vector<Bytes> blocks;
    std::vector<uint8_t> blockSlots;
    std::vector<std::vector<Kv70RangeF>> floatRanges;
    std::vector<std::vector<Kv70RangeI>> intRanges;
    std::vector<uint16_t> rangeCounts;
    std::vector<Kv70Gesture> gestures;
    std::vector<Kv70VersionInfo> versions;
    std::vector<std::string> texts;
};

// The lambdas capture nothing, which is what lets them convert to plain function pointers; the
// recorder reaches them through UserData instead. The Calls object must therefore outlive the
// converter's use of these callbacks.
Kv70DeviceCallbacks Recording(Calls* calls) {
    Kv70DeviceCallbacks c{};
    c.UserData = calls;
    c.OnTPT = [](const char*, uint16_t, int32_t guess, const Kv70TouchPoints* p, void* u) {
        auto* k = static_cast<Calls*>(u);
        const Kv70TouchPoint* points = p->points;  // read by value: the record is packed
        k->touches.emplace_back(points, points + p->count);
        k->guesses.push_back(guess);
    };
    c.OnPRV = [](const char*, uint16_t, const char*, int32_t w, int32_t h, uint16_t bpp, const uint32_t* bits,
                 void* u) {
        auto* k = static_cast<Calls*>(u);
        EXPECT_EQ(bpp, 32);
        ++k->images;
        k->imageWidth = w;
        k->imageHeight = h;
        // Both factors are widened before multiplying, so the pixel count is computed as size_t
        // and not as a 32-bit signed product.
        k->lastImage.assign(bits, bits + static_cast<size_t>(w) * static_cast<size_t>(h));
    };
    c.OnIRD = [](const char*, uint16_t, const char*, uint8_t slot, uint16_t n, const uint8_t* d, void* u) {
        auto* k = static_cast<Calls*>(u);
        k->blocks.emplace_back(d, d + n);
        k->blockSlots.push_back(slot);
    };
    // One lambda serves both float callbacks, so OBJ and OBC results land in the same list in call
    // order.
    auto floats = [](const char*, uint16_t, const char*, uint8_t, const Kv70RangeF* r, uint16_t n, void* u) {
        auto* k = static_cast<Calls*>(u);
        // At least 4 entries are copied even when n is smaller, so tests can check what follows
        // the valid ranges. This needs the caller's buffer to hold 4 entries: with n = 2, entries
        // 2 and 3 are read too.
        k->floatRanges.emplace_back(r, r + std::max<uint16_t>(n, 4));
        k->rangeCounts.push_back(n);
    };
    c.OnOBJ = floats;
    c.OnOBC = floats;
    c.OnDTC = [](const char*, uint16_t, const char*, uint8_t, const Kv70RangeI* r, uint16_t n, void* u) {
        auto* k = static_cast<Calls*>(u);
        // The same reading past the count as for floats, here with a minimum of 3 entries.
        k->intRanges.emplace_back(r, r + std::max<uint16_t>(n, 3));
        k->rangeCounts.push_back(n);
    };
    c.OnGST = [](const char*, uint16_t, const Kv70Gesture* g, void* u) {
        static_cast<Calls*>(u)->gestures.push_back(*g);
    };
    c.OnVER = [](const char*, uint16_t, const char*, const Kv70VersionInfo* v, void* u) {
        static_cast<Calls*>(u)->versions.push_back(*v);
    };
    c.OnMSG = [](const char*, uint16_t, const char* part, const char* text, void* u) {
        static_cast<Calls*>(u)->texts.push_back(std::string(part) + ":" + text);
    };
    return c;
}

struct Point {
    uint16_t x, y, w, h, state;
};
// Serializes each point as five 16-bit words, low byte first, 10 bytes per point: 0x4000 becomes
// 00 40. The bytes are laid out by hand so that the input does not depend on how the compiler lays
// out Point.
Bytes Points(const std::vector<Point>& points) {
    Bytes b;
    for (const Point& p : points) {
        for (uint16_t v : {p.x, p.y, p.w, p.h, p.state}) {
            b.push_back(v & 0xFF);
            b.push_back(v >> 8);
        }
    }
    return b;
}

class ConvertTest : public ::testing::Test {
protected:
    Calls calls;
    Kv70MonitorArea area{1920, 1080, 1920, 0};
    // The lambda returns the fixture's area at the moment it is called. It holds this, and calls
    // and area are declared before converter, so both are built earlier and destroyed later than
    // the object that uses them.
    CKv70ReportConverter converter{std::make_unique<CKv70HeapPixels>(), [this] { return area; }};
    void SetUp() override { converter.SetCallbacks(Recording(&calls)); }
    // Sends one report whose record count is the number of points. The bytes live only for the
    // duration of the call.
    void Touch(const std::vector<Point>& points, int16_t guess = 0) {
        const Bytes b = Points(points);
        converter.OnTPT("p", 1, static_cast<int16_t>(points.size()), guess, b.data());
    }
};

// Four single-record reports run through the states 2, 2, 1 and 0, and none of them may reach the
// touch callback.
TEST_F(ConvertTest, OneRecordNeverReports) {
    for (uint16_t state : {2, 2, 1, 0}) Touch({{100, 100, 5, 5, state}});
    EXPECT_TRUE(calls.touches.empty());
}

TEST_F(ConvertTest, TwoRecordsGoDownMoveAndLiftWhereTheyWere) {
    // In this mode the values pass through unscaled, so the expected points below are the raw
    // input numbers.
    converter.SetCoordinateMode(Kv70NormalizedDeviceCoordinate);
    Touch({{10, 20, 3, 4, 0}, {100, 200, 30, 40, 2}}, 1);
    Touch({{11, 21, 3, 4, 0}, {101, 201, 30, 40, 2}}, 1);
    // Both records now have state 0 and new positions. The lift must carry the last moved position
    // and size, (11, 21, 3, 4) for the first record, and not the (50, 50, 9, 9) that came with it.
    Touch({{50, 50, 9, 9, 0}, {500, 500, 9, 9, 0}}, 0);
    ASSERT_EQ(calls.touches.size(), 3u);
    const Kv70TouchPoint down0{10, 20, 3, 4, Kv70TouchDown}, down1{100, 200, 30, 40, Kv70TouchDown};
    const Kv70TouchPoint move0{11, 21, 3, 4, Kv70TouchMove}, move1{101, 201, 30, 40, Kv70TouchMove};
    const Kv70TouchPoint up0{11, 21, 3, 4, Kv70TouchUp}, up1{101, 201, 30, 40, Kv70TouchUp};
    // Compares the raw bytes of whole records, so every field counts, the flag included.
    auto same = [](const Kv70TouchPoint& a, const Kv70TouchPoint& b) {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    };
    // The first record has state 0 in all the reports, yet it goes down, moves and lifts together
    // with the second.
    EXPECT_TRUE(same(calls.touches[0][0], down0) && same(calls.touches[0][1], down1));
    EXPECT_TRUE(same(calls.touches[1][0], move0) && same(calls.touches[1][1], move1));
    EXPECT_TRUE(same(calls.touches[2][0], up0) && same(calls.touches[2][1], up1));
    EXPECT_EQ(calls.guesses, (std::vector<int32_t>{1, 1, 0}));
    // Idle afterwards: nothing changes, nothing is called.
    Touch({{50, 50, 9, 9, 0}, {500, 500, 9, 9, 0}});
    EXPECT_EQ(calls.touches.size(), 3u);
}

TEST_F(ConvertTest, ScreenPixelsOfTheTargetMonitor) {
    Touch({{0, 0, 0, 0, 0}, {0x4000, 0x4000, 0x800, 0x800, 2}});
    ASSERT_EQ(calls.touches.size(), 1u);
    const Kv70TouchPoint& p = calls.touches[0][1];
    // 0x8000 stands for the full monitor extent. 0x4000 is half: 1920 / 2 = 960 plus the left edge
    // 1920 gives 2880, and 1080 / 2 = 540 plus the top edge 0 gives 540.
    EXPECT_EQ(p.x, 2880);
    EXPECT_EQ(p.y, 540);
    // Sizes scale the same way but get no monitor offset: 0x800 is a sixteenth, so 1920 / 16 =
    // 120, and 1080 / 16 = 67.5 is cut to 67.
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 67);
    // The whole word range stays in 32 bits whatever the monitor.
    const Kv70Scaled wide = Kv70ScaleToMonitor(0xFFFF, 0, 0, 0, Kv70MonitorArea{70000, 10, 0, 0}, 1);
    // 65535 * 70000 = 4587450000 does not fit in 32 bits, so the product needs a wider type before
    // the division by 32768. The quotient 139997.86 is cut to 139997, which fits again.
    EXPECT_EQ(wide.x, 139997);
}

TEST_F(ConvertTest, AShorterReportLeavesLaterContactsAlone) {
    converter.SetCoordinateMode(Kv70NormalizedDeviceCoordinate);
    Touch({{1, 1, 1, 1, 0}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 2}});
    Touch({{1, 1, 1, 1, 0}, {2, 2, 2, 2, 2}});
    // Entry 2 still remembers state 2: moving on with three records is a move, not a down.
    Touch({{1, 1, 1, 1, 0}, {2, 2, 2, 2, 2}, {4, 4, 4, 4, 2}});
    ASSERT_EQ(calls.touches.size(), 3u);
    EXPECT_EQ(calls.touches[2][2].flag, Kv70TouchMove);
}

TEST_F(ConvertTest, SideViewImageOfThreeRows) {
    // Sends one row of four equal pixels for a picture of three rows. Row indexes are centred on
    // zero, so three rows are numbered 1, 0 and -1.
    auto row = [&](int16_t index, uint8_t gray, const char* part = "PRV1") {
        const Bytes pixels(4, gray);
        converter.OnPRV("p", 1, part, 3, index, pixels.data(), 4);
    };
    // The rows arrive out of order on purpose: the picture is delivered once its third row is in,
    // whatever the sequence.
    row(-1, 0x30);
    row(1, 0x10);
    EXPECT_EQ(calls.images, 0);
    row(0, 0x20);
    ASSERT_EQ(calls.images, 1);
    EXPECT_EQ(calls.imageWidth, 4);
    EXPECT_EQ(calls.imageHeight, 3);
    // Row index 1 is memory row 0, the bottom of the picture.
    EXPECT_EQ(calls.lastImage[0], 0x101010u);
    // Each row is 4 pixels wide, so offset 4 starts the row of index 0 and offset 8 the row of
    // index -1. A gray byte is repeated in three channels: 0x20 becomes 0x202020.
    EXPECT_EQ(calls.lastImage[4], 0x202020u);
    EXPECT_EQ(calls.lastImage[8], 0x303030u);
    // Rows outside the picture and rows of the other camera do nothing.
    row(2, 0x40);
    row(-2, 0x40);
    row(1, 0x40, "PRV2");
    row(0, 0x40, "PRV2");
    row(-1, 0x40, "PRV2");
    EXPECT_EQ(calls.images, 1);
    // Selecting camera 2 starts over with its rows.
    converter.SelectSideViewCamera(1);
    // The camera number counts from 0, so 1 selects PRV2. The PRV2 rows sent before the selection
    // were not kept, and these three make exactly one new picture.
    for (int16_t i : {1, 0, -1}) row(i, 0x55, "PRV2");
    EXPECT_EQ(calls.images, 2);
}

// Each of the four cameras (the two main ones, then their sub cameras "-1") sends every row of a
// picture, rows of the cameras interleaved: only the selected camera's rows build its picture.
TEST_F(ConvertTest, SideViewRowsOfEachCameraBuildOnlyItsOwnPicture) {
    struct Camera {
        const char* part;
        uint8_t gray;
    } cameras[] = {{"PRV1", 0x11}, {"PRV2", 0x22}, {"PRV1-1", 0x33}, {"PRV2-1", 0x44}};
    for (int selected = 0; selected < 4; ++selected) {
        SCOPED_TRACE(cameras[selected].part);
        // Clearing assigns into the same object, so the pointer held by the callbacks stays valid.
        calls = {};
        converter.SelectSideViewCamera(selected);
        // The rows of all four cameras alternate within each index, so a converter that mixed them
        // would show a foreign gray or deliver more than one picture.
        for (int16_t index : {1, 0, -1}) {
            for (const Camera& c : cameras) {
                const Bytes pixels(4, c.gray);
                converter.OnPRV("p", 1, c.part, 3, index, pixels.data(), 4);
            }
        }
        ASSERT_EQ(calls.images, 1);
        const uint32_t own = cameras[selected].gray * 0x010101u;
        // All 12 pixels (4 by 3) must have the selected camera's gray, which also shows that the
        // picture was not delivered before its last row.
        EXPECT_EQ(calls.lastImage, std::vector<uint32_t>(12, own));
    }
    // The three-letter part id of the main module names no camera.
    calls = {};
    converter.SelectSideViewCamera(0);
    // The temporary pixel buffer lives until the end of the full call expression, long enough for
    // the converter to read it.
    for (int16_t index : {1, 0, -1}) converter.OnPRV("p", 1, "PRV", 3, index, Bytes(4, 1).data(), 4);
    EXPECT_EQ(calls.images, 0);
}

TEST_F(ConvertTest, WideRowsKeepEveryGrayLevel) {
    Bytes gray(37);
    // The values start at 200 and wrap at j = 8, where 7 * 8 + 200 = 256 becomes 0, so grays above
    // 127 are covered as well as low ones. The width of 37 is no multiple of 4, 8 or 16, which
    // leaves a remainder for any block-wise conversion.
    for (size_t j = 0; j < gray.size(); ++j) gray[j] = static_cast<uint8_t>(7 * j + 200);
    converter.OnPRV("p", 1, "PRV1", 1, 0, gray.data(), static_cast<int16_t>(gray.size()));
    ASSERT_EQ(calls.images, 1);
    for (size_t j = 0; j < gray.size(); ++j) EXPECT_EQ(calls.lastImage[j], gray[j] * 0x010101u) << j;
}

TEST_F(ConvertTest, DataBlocksAndTheirChunks) {
    const Bytes first(60, 1), second(40, 2), bad(50, 3);
    // 60 + 50 = 110 exceeds the total of 100, so the chunk is refused and none of its bytes may
    // show up in the block below.
    converter.OnIRD("p", 1, "IRD1", 100, 60, bad.data(), 50);  // past the total
    converter.OnIRD("p", 1, "IRD1", 100, 0, first.data(), 60);
    EXPECT_TRUE(calls.blocks.empty());
    // 60 + 40 reaches the total of 100, and only then is the block delivered, in one piece.
    converter.OnIRD("p", 1, "IRD1", 100, 60, second.data(), 40);
    ASSERT_EQ(calls.blocks.size(), 1u);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(calls.blocks[0], expected);
    EXPECT_EQ(calls.blockSlots[0], 0);
    // Limits: no camera digit, a total over 2048, an empty chunk, a negative offset.
    converter.OnIRD("p", 1, "IRD", 100, 60, second.data(), 40);
    converter.OnIRD("p", 1, "IRD2", 3000, 0, second.data(), 40);
    converter.OnIRD("p", 1, "IRD2", 40, 0, second.data(), 0);
    converter.OnIRD("p", 1, "IRD2", 40, -1, second.data(), 40);
    EXPECT_EQ(calls.blocks.size(), 1u);
    // A chunk that covers the whole total is delivered at once, unaffected by the refused ones
    // before it. The slot is the camera digit minus one, so IRD2 gives 1.
    converter.OnIRD("p", 1, "IRD2", 40, 0, second.data(), 40);
    ASSERT_EQ(calls.blockSlots.size(), 2u);
    EXPECT_EQ(calls.blockSlots[1], 1);
}

TEST_F(ConvertTest, RangesWidenIntoBuffersOfTheirOwn) {
    const float starts[11] = {0.1f, 0.2f, 0.3f}, ends[11] = {0.4f, 0.5f, 0.6f};
    // Two ranges are valid out of arrays of 11. The third input start is 0.3, but entry 2 of the
    // result must read -1: starts beyond the count are overwritten, not copied.
    converter.OnOBJ("p", 1, "OBJ", starts, ends, 2, 11);
    ASSERT_EQ(calls.floatRanges.size(), 1u);
    EXPECT_EQ(calls.rangeCounts.back(), 2);
    EXPECT_EQ(calls.floatRanges[0][1].start, 0.2f);
    EXPECT_EQ(calls.floatRanges[0][2].start, -1.0f);
    EXPECT_EQ(calls.floatRanges[0][3].start, -1.0f);
    // The single pair of an OBC record with its DTC count of 5: the rest start at -1 and their
    // ends, new to the buffer, are 0.
    converter.OnOBC("p", 1, "OBC1", starts, ends, 5, 1);
    ASSERT_EQ(calls.floatRanges.size(), 2u);
    EXPECT_EQ(calls.rangeCounts.back(), 5);
    EXPECT_EQ(calls.floatRanges[1][0].end, 0.4f);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(calls.floatRanges[1][i].start, -1.0f);
        EXPECT_EQ(calls.floatRanges[1][i].end, 0.0f);
    }
    const int32_t is[10] = {7}, ie[10] = {9};
    converter.OnDTC("p", 1, "DTC1", is, ie, 1, 10);
    ASSERT_EQ(calls.intRanges.size(), 1u);
    // The pair 7 to 9 arrives as entry 0, and the entries after the count of 1 start at -1, as
    // with floats.
    EXPECT_EQ(calls.intRanges[0][0].start, 7);
    EXPECT_EQ(calls.intRanges[0][2].start, -1);
    converter.OnDTC("p", 1, "", is, ie, 1, 10);  // no part id
    EXPECT_EQ(calls.intRanges.size(), 1u);
}

// Report records through the dispatch: the examples of the records the parser builds.
Bytes Record(uint16_t type, const char* part, const Bytes& payload) {
    Bytes b(sizeof(Kv7Report));
    Kv7Report h{};
    h.type = type;
    h.tick = 9;
    std::memcpy(h.partId, part, std::min(std::strlen(part), sizeof(h.partId)));
    h.size = static_cast<uint16_t>(sizeof(Kv7Report) + payload.size());
    std::memcpy(b.data(), &h, sizeof(h));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

TEST_F(ConvertTest, DispatchedRecords) {
    // The available byte count is passed separately from the size in the header, so a test can
    // make the two disagree.
    auto dispatch = [&](const Bytes& r) {
        Kv70DispatchReport(reinterpret_cast<const Kv7Report*>(r.data()), r.size(), "p", &converter);
    };
    // Version words 0, 2, 1, 3.
    dispatch(Record(REPORT_VER, "VER1", Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
    ASSERT_EQ(calls.versions.size(), 1u);
    // The payload holds the words 1, 2, 3, 4, low byte first. The third word is Major and the
    // second is Minor, hence 3 and 2.
    EXPECT_EQ(calls.versions[0].NV, 1);
    EXPECT_EQ(calls.versions[0].Major, 3);
    EXPECT_EQ(calls.versions[0].Minor, 2);
    EXPECT_EQ(calls.versions[0].ModelNumber, 4);
    // A gesture with a zoom flag and a message longer than the record holds.
    Kv7GstPayload g{};
    g.groupId = 3;
    g.gesture = 0x85;
    g.feasibleGestureMask = 0xFFFF;
    g.x = 0x4000;
    g.zoom = 1.5f;
    std::memset(g.message, 'm', 241);
    Bytes gp(sizeof(g));
    std::memcpy(gp.data(), &g, sizeof(g));
    dispatch(Record(REPORT_GST, "GST", gp));
    ASSERT_EQ(calls.gestures.size(), 1u);
    // Fields of the packed record read by value.
    const int32_t gesture = calls.gestures[0].Gesture, mask = calls.gestures[0].FeasibleGestureMask;
    const int32_t x = calls.gestures[0].X;
    // 0x85 splits into the zoom flag 0x80 and the gesture number 5.
    EXPECT_EQ(gesture, 5);
    EXPECT_EQ(calls.gestures[0].IsZoom, 1);
    // The mask is widened without a sign: 0xFFFF stays 65535 and does not turn into -1.
    EXPECT_EQ(mask, 0xFFFF);
    // Gesture positions are scaled to the target monitor like touches: 0x4000 gives 960 + 1920.
    EXPECT_EQ(x, 2880);
    // The 241 characters are cut to 99, and the result is still terminated, which strlen relies
    // on.
    EXPECT_EQ(std::strlen(calls.gestures[0].Message), 99u);
    // A touch record claiming more points than it holds, and records cut short, call nothing.
    Bytes tpt = Record(REPORT_TPT, "TPT", Bytes{0, 0, 5, 0});
    dispatch(tpt);
    Bytes msg = Record(REPORT_MSG, "MAIN", Bytes{'h', 'i', 0});
    dispatch(msg);
    // The header still states the full size while two bytes fewer are available, so the record is
    // dropped. The single text expected below comes from the complete record before it.
    Kv70DispatchReport(reinterpret_cast<const Kv7Report*>(msg.data()), msg.size() - 2, "p", &converter);
    EXPECT_EQ(calls.texts, (std::vector<std::string>{"MAIN:hi"}));
    EXPECT_TRUE(calls.touches.empty());
}

// ---- monitor list ---------------------------------------------------------------------------------

CMultimonSupport::Source Monitors(std::vector<Kv70MonitorRecord>* list) {
    return [list](const std::function<void(const Kv70MonitorRecord&)>& add) {
        for (const auto& m : *list) add(m);
    };
}

Kv70MonitorRecord Monitor(int32_t left, int32_t top, int32_t right, int32_t bottom, bool primary) {
    Kv70MonitorRecord r;
    r.monitor = {left, top, right, bottom};
    r.work = r.monitor;
    r.primary = primary;
    return r;
}

TEST(MonitorList, SelectionRulesOfBothVariants) {
    std::vector<Kv70MonitorRecord> desk{Monitor(-1280, 0, 0, 1024, false), Monitor(0, 0, 1920, 1080, true)};
    for (auto variant : {CMultimonSupport::Variant::DeviceLibrary, CMultimonSupport::Variant::Keyboard}) {
        CMultimonSupport list(Monitors(&desk), variant);
        const bool keyboard = variant == CMultimonSupport::Variant::Keyboard;
        // The variants differ before any selection: the keyboard starts on the primary monitor,
        // index 1, while the device library starts with nothing selected.
        EXPECT_EQ(list.GetSelected(), keyboard ? 1 : -1);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetPrimary(), 1);
        EXPECT_EQ(list.UnionRect(), (Kv70Rect{-1280, 0, 1920, 1080}));
        // The 7s make it visible that an invalid index writes zeros and does not leave the outputs
        // untouched.
        int32_t w = 7, h = 7;
        list.GetSize(-1, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        // An index past the end and a negative one both fall back to the primary monitor, in
        // either variant.
        for (int index : {5, -1}) {
            list.SelectMonitor(index);
            EXPECT_EQ(list.GetSelected(), 1);
        }
        list.SelectMonitor(0);
        list.GetSize(list.GetSelected(), &w, &h);
        // The width is right minus left, 0 - (-1280) = 1280, so monitors left of the origin still
        // have a positive size.
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(list.GetRect(0), (Kv70Rect{-1280, 0, 0, 1024}));
    }
}

TEST(MonitorList, WithoutAPrimaryAndAfterAnUnplug) {
    std::vector<Kv70MonitorRecord> desk{Monitor(0, 0, 800, 600, false), Monitor(800, 0, 1600, 600, false)};
    CMultimonSupport library(Monitors(&desk), CMultimonSupport::Variant::DeviceLibrary);
    CMultimonSupport keyboard(Monitors(&desk), CMultimonSupport::Variant::Keyboard);
    // With no monitor marked primary, the library falls back to index 0, whereas the keyboard
    // keeps -1 until something is selected.
    EXPECT_EQ(library.GetPrimary(), 0);
    EXPECT_EQ(keyboard.GetSelected(), -1);  // the keyboard's refresh mends to "no primary"
    library.SelectMonitor(9);
    keyboard.SelectMonitor(9);
    // An explicit selection of a missing index ends at 0 in both variants, since there is no
    // primary to fall back to.
    EXPECT_EQ(library.GetSelected(), 0);
    EXPECT_EQ(keyboard.GetSelected(), 0);
    // Monitor 1 goes: the library sees it only at its next selection, the keyboard at its refresh.
    library.SelectMonitor(1);
    keyboard.SelectMonitor(1);
    desk.pop_back();
    EXPECT_EQ(library.GetSelected(), 1);
    keyboard.Refresh();
    // Index 1 no longer exists and no monitor is primary, so the refresh leaves -1, unlike an
    // explicit selection, which would give 0.
    EXPECT_EQ(keyboard.GetSelected(), -1);
    library.SelectMonitor(1);
    EXPECT_EQ(library.GetSelected(), 0);
}

// ---- callers' instant-mode texts ------------------------------------------------------------------

TEST(ModeText, CallersTexts) {
    // The table covers letter case, spaces around the mode, hexadecimal masks with or without 0x,
    // and omitted fields: a missing expiration becomes 5000 and a missing gesture mask -1, while
    // an explicit 0 is kept.
    struct Case {
        const char* text;
        Kv70ModeText kind;
        int mask, expiration, gesture;
    } cases[] = {
        {"instant_mode=CT,5000,0x0000000f", Kv70ModeText::Mode, 0x22, 5000, 0xF},
        {"instant_mode=ct", Kv70ModeText::Mode, 0x22, 5000, -1},
        {"instant_mode=C,5000", Kv70ModeText::Mode, 0x02, 5000, -1},
        {"instant_mode=CT,0", Kv70ModeText::Mode, 0x22, 0, -1},
        {"instant_mode= MX ,300,ff", Kv70ModeText::Mode, 0x201, 300, 0xFF},
        {"instant_mode=?", Kv70ModeText::PassThrough, 0, 0, 0},
        {"instant_mode= !", Kv70ModeText::PassThrough, 0, 0, 0},
        {"instant_mode", Kv70ModeText::NotAMode, 0, 0, 0},
        {"touch_enable=1", Kv70ModeText::NotAMode, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new request for each case keeps values parsed from one text from showing up in the
        // next.
        Kv7InstantModeRequest r;
        ASSERT_EQ(Kv70ParseModeText(c.text, &r), c.kind) << c.text;
        // The request is compared only for real modes; the zeros in the other rows are fillers and
        // are not checked.
        if (c.kind != Kv70ModeText::Mode) continue;
        EXPECT_EQ(r.mask, c.mask) << c.text;
        EXPECT_EQ(r.expiration, c.expiration) << c.text;
        EXPECT_EQ(r.gestureMask, c.gesture) << c.text;
    }
}

}  // namespace
