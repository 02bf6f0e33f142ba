// The grip parts' tooltip texts against the shipped language files: for every part the bar shows
// a tooltip on, each language of the Language folder has a text under the key the bar asks for,
// in the bar's section, and it is the file's own (not the English fall-back) wherever the file
// is not English.

#include <gtest/gtest.h>

#include <LxBoard/LangManager.h>
#include <lxskin/ToolBarPanel.h>
#include <lxskin/ToolBarPointer.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kLanguageDir = std::filesystem::path(SCRIBORA_SOURCE_DIR) / "core" / "Language";

class Environment : public ILangEnvironment {
public:
    std::wstring UiLanguageAbbreviation() override { return L"ENU"; }
    int ReadProfileInt(const wchar_t*, const wchar_t*, int value) override { return value; }
    void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
    bool FileExists(const std::wstring& path) override {
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
    }
};

TEST(TooltipTexts, EveryLanguageHasTheGripPartsTexts) {
    const int parts[] = {PANEL_PART_GRIP, PANEL_PART_CLOSE, PANEL_PART_COLLAPSE, PANEL_PART_LAST_PEN};
    // Parts without a tooltip ask for nothing.
    for (int part : {PANEL_PART_NONE, PANEL_PART_PICKER, PANEL_PART_LOGO})
        EXPECT_EQ(CToolBarPointer::TooltipKey(part), nullptr) << part;

    Environment env;
    CLangManager english(&env);
    ASSERT_TRUE(english.SetFolder(kLanguageDir.wstring().c_str()));
    ASSERT_TRUE(english.SetLanguage(0));

    CLangManager m(&env);
    ASSERT_TRUE(m.SetFolder(kLanguageDir.wstring().c_str()));
    int languages = 0;
    for (int index = m.GetFirstLanguage(); index >= 0; index = m.GetNextLanguage()) {
        ++languages;
        ASSERT_TRUE(m.SetLanguage(index)) << index;
        for (int part : parts) {
            const wchar_t* key = CToolBarPointer::TooltipKey(part);
            ASSERT_NE(key, nullptr) << part;
            const std::wstring text = m.GetText(CToolBarPointer::kSkinTextSection, key);
            EXPECT_FALSE(text.empty()) << "language " << index << " has no text for part " << part;
            if (index != 0) {
                EXPECT_NE(text, english.GetText(CToolBarPointer::kSkinTextSection, key))
                    << "language " << index << " shows the English text for part " << part;
            }
        }
    }
    // English, Korean and Arabic ship.
    EXPECT_GE(languages, 3);
}

}  // namespace
