// Message boxes never block under test: they write a line, call the hook and answer the default button.
#include "win32/dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// One hook call, kept so a test can check it after the box has returned. The narrow and the wide
// entry point report through the same std::string fields, so wide text is compared in its UTF-8
// form.
struct Shown {
    std::string text;
    std::string caption;
    UINT type;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds this, so TearDown has to take the hook out before the fixture and its
        // vector go away.
        platform::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT type) {
            shown.push_back(Shown { text, caption, type });
        });
    }
    void TearDown() override { platform::SetMessageBoxHook(nullptr); }
    std::vector<Shown> shown;
};

TEST_F(DialogTest, HeadlessBoxesLogAndReturnAtOnce)
{
    ASSERT_TRUE(platform::MessageBoxesAreHeadless());
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    // This caption is empty and the next one null: the empty one is logged as "", the null one
    // becomes "Error".
    EXPECT_EQ(MessageBoxW(nullptr, u"Звук недоступен", u"", MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Error", nullptr, MB_ICONERROR), IDOK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::string err = testing::internal::GetCapturedStderr();
    // These bytes are the first word of the wide text in UTF-8, so the check covers the conversion
    // as well as the severity word.
    EXPECT_NE(err.find("MessageBox warning \"\": \xD0\x97\xD0\xB2\xD1\x83\xD0\xBA"), std::string::npos) << err;
    EXPECT_NE(err.find("MessageBox error \"Error\": Error\n"), std::string::npos) << err; // Win32's default title
    // Fatal on purpose: the indexing below needs both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
        "\xD0\x97\xD0\xB2\xD1\x83\xD0\xBA "
        "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xB5\xD0\xBD");
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type, MB_ICONWARNING);
}

TEST_F(DialogTest, TheDefaultButtonIsAnswered)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "q", "", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "", MB_RETRYCANCEL | MB_DEFBUTTON3), IDRETRY); // no third button
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.size(), 4u);
}

} // namespace
