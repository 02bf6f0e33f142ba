#include "WindowRules.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace tastiq;

TEST(WindowRules, SettingsTexts) {
    struct Case {
        const wchar_t* text;
        float zoom;
    } cases[] = {
        {L" 1.25 ", 1.25f}, {L"\t1.1\t", 1.1f}, {L"2", 1.5f},    {L"x", 0.8f},       {L"", 1.0f},
        {L"   ", 1.0f},     {L"0.9abc", 0.9f},  {L"-1", 0.8f},   {L"1e0", 1.0f},     {L"nan", 0.8f},
        {L"+1.2", 1.2f},    {L"1,25", 1.0f},    {L".95", 0.95f}, {L"1.00000", 1.0f}, {L"TRUE", 0.8f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ParseZoomRatio(c.text), c.zoom) << c.text;

    EXPECT_TRUE(ParseTrueSetting(L"TRUE"));
    EXPECT_TRUE(ParseTrueSetting(L"true"));
    EXPECT_TRUE(ParseTrueSetting(L"True"));
    EXPECT_FALSE(ParseTrueSetting(L"1"));
    EXPECT_FALSE(ParseTrueSetting(L"true "));
    EXPECT_FALSE(ParseTrueSetting(L""));
    EXPECT_FALSE(ParseTrueSetting(L"yes"));
    EXPECT_STREQ(TrueFalseText(false), L"false");

    EXPECT_EQ(FormatZoomRatio(1.0f), L"1.00000");
    EXPECT_EQ(FormatZoomRatio(1.5f), L"1.50000");
    EXPECT_EQ(FormatZoomRatio(1.331f), L"1.33100");
}

TEST(WindowRules, SettingsTextsIgnoreTheLocale) {
    // A locale with a decimal comma must neither change what is written nor what is read.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set) set = std::setlocale(LC_ALL, "German_Germany.1252");
    EXPECT_EQ(FormatZoomRatio(1.25f), L"1.25000");
    EXPECT_FLOAT_EQ(ParseZoomRatio(L"1.25"), 1.25f);
    EXPECT_FLOAT_EQ(ParseZoomRatio(L"1,25"), 1.0f);
    std::setlocale(LC_ALL, "C");
    if (!set) GTEST_SKIP() << "no decimal-comma locale here; the C-locale results were checked";
}

TEST(WindowRules, WheelZoomSteps) {
    float zoom = 1.0f;
    const float up[] = {1.1f, 1.21f, 1.331f, 1.4641f, 1.5f, 1.5f};
    for (const float want : up) {
        zoom = WheelZoom(zoom, 120);
        EXPECT_NEAR(zoom, want, 1e-5f);
    }
    for (int i = 0; i < 10; ++i) zoom = WheelZoom(zoom, -120);
    EXPECT_FLOAT_EQ(zoom, 0.8f);
    EXPECT_NEAR(WheelZoom(1.0f, 0), 1.0f / 1.1f, 1e-6f);
}

namespace {

// Ticks once a second from a restart (which ticks at once), finishing each fade before the next
// tick; gives the second at which the half-fade and the hide started.
void RunIdle(bool mini, int& halfAt, int& hideAt) {
    IdleInputs in;
    in.pinned = false;
    in.mini = mini;
    int count = 0;
    halfAt = hideAt = -1;
    for (int second = 0; second <= 10 && hideAt < 0; ++second) {
        const IdleAction a = IdleTick(in, count);
        if (a == IdleAction::StartHalfFade) {
            halfAt = second;
            in.halfFaded = true;  // the 200 ms fade has finished by the next tick
        } else if (a == IdleAction::StartHide) {
            hideAt = second;
        }
    }
}

}  // namespace

TEST(WindowRules, IdleFadesAndHides) {
    int half = 0, hide = 0;
    RunIdle(false, half, hide);
    EXPECT_EQ(half, 3);
    EXPECT_EQ(hide, 6);
    RunIdle(true, half, hide);
    EXPECT_EQ(half, 1);
    EXPECT_EQ(hide, 2);

    IdleInputs in;
    in.pinned = false;
    int count = 5;
    in.cursorOnFace = true;  // resting on the face: nothing, the count stands
    EXPECT_EQ(IdleTick(in, count), IdleAction::None);
    EXPECT_EQ(count, 5);
    in.cursorOnFace = false;
    in.pinned = true;
    count = 9;
    EXPECT_EQ(IdleTick(in, count), IdleAction::None);
    in.pinned = false;
    EXPECT_EQ(IdleTick(in, count), IdleAction::StartHide);
    EXPECT_EQ(count, 9);  // the count stays at the top
    in.fadeState = 2;
    EXPECT_EQ(IdleTick(in, count), IdleAction::None);
    in.fadeState = 0;
    in.visible = false;
    EXPECT_EQ(IdleTick(in, count), IdleAction::None);
    count = 0;
    in.visible = true;
    in.halfFaded = true;  // activity after a half-fade
    EXPECT_EQ(IdleTick(in, count), IdleAction::Unfade);
}

TEST(WindowRules, PlacementStaysOnTheMonitor) {
    const Box monitor{0, 0, 1024, 768};
    EXPECT_EQ(ClampIntoMonitor({-50, -10}, 692, 258, monitor), (Spot{0, 0}));
    EXPECT_EQ(ClampIntoMonitor({500, 700}, 692, 258, monitor), (Spot{332, 510}));
    EXPECT_EQ(ClampIntoMonitor({100, 100}, 692, 258, monitor), (Spot{100, 100}));
    // Larger than the monitor: the right and bottom edges win.
    EXPECT_EQ(ClampIntoMonitor({10, 10}, 1263, 800, Box{0, 0, 1024, 768}), (Spot{-239, -32}));
    EXPECT_EQ(ClampIntoMonitor({1100, 0}, 692, 258, Box{1024, 0, 2048, 768}), (Spot{1100, 0}));

    EXPECT_EQ(SettingsFileName(L"Tastiq"), L"Tastiq.INI");
    EXPECT_EQ(JoinPath(L"C:\\Users\\a\\AppData\\Roaming\\Tastiq", L"Tastiq.INI"),
              L"C:\\Users\\a\\AppData\\Roaming\\Tastiq\\Tastiq.INI");
    EXPECT_EQ(JoinPath(L"C:\\", L"Tastiq.INI"), L"C:\\Tastiq.INI");
}

TEST(WindowRules, StartDecision) {
    EXPECT_EQ(OsVersionCode(6, 1), 4);
    EXPECT_EQ(OsVersionCode(6, 0), 3);
    EXPECT_EQ(OsVersionCode(5, 1), 2);
    EXPECT_EQ(OsVersionCode(5, 2), 2);
    EXPECT_EQ(OsVersionCode(5, 0), 1);
    EXPECT_EQ(OsVersionCode(6, 2), 0);
    EXPECT_EQ(OsVersionCode(10, 0), 0);
    EXPECT_TRUE(IsKoreanAbbreviation(L"KOR"));
    EXPECT_FALSE(IsKoreanAbbreviation(L"ENU"));
    EXPECT_FALSE(IsKoreanAbbreviation(L"KO"));
    EXPECT_FALSE(IsKoreanAbbreviation(L""));
    // Korean on 6.0 or 6.2 and later: the keyboard runs; Korean on 6.1 or any other language: Brenvo.
    EXPECT_FALSE(HandsOverToBrenvo(true, 3));
    EXPECT_FALSE(HandsOverToBrenvo(true, 0));
    EXPECT_TRUE(HandsOverToBrenvo(true, 4));
    EXPECT_TRUE(HandsOverToBrenvo(false, 0));
    EXPECT_TRUE(HandsOverToBrenvo(false, 3));
}
