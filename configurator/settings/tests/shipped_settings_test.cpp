// The settings file the installation ships (the host copies it into Documents\Scribora when the
// user has none) is, byte for byte, what the configurator writes for the values it holds: CR LF
// line ends, the eight keys in their order, no comments.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ScriboraSettings.h"
#include "ScriboraSettingsDocument.h"

using namespace lxsettings;

TEST(ShippedSettings, IsWhatTheConfiguratorWrites) {
    const std::string path = std::string(SCRIBORA_SOURCE_DIR) + "/host/app/install/ScriboraCfg.ini";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CProfileMemoryFile file(shipped);
    CLxProfile profile;
    ASSERT_TRUE(profile.Load(&file));
    const ConfiguratorSettings s = ReadConfiguratorSettings(ProfileLookup(profile));
    EXPECT_EQ(shipped, FileBytes(ApplyEntries(s)));
    // The values a first start has: English, histories off for 30 days, the tool bar at the left edge.
    EXPECT_EQ(s.language, 0);
    EXPECT_FALSE(s.annotationHistories);
    EXPECT_EQ(s.days, 30);
    EXPECT_TRUE(ReadSkinSettings(ProfileLookup(profile)).toolBarAtLeftEdge);
}
