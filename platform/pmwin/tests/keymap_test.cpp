// keymap_test.cpp: the key table both live displays share: keysyms and their characters to
// WM_CHAR's virtual key and character, under UTF-8 and code page 850.
#include "../keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Runs pmwin::TranslateKey over a table of key strokes and compares the character and virtual key
// it gives. A row's code page is set for the whole process before the translation, because the
// same keysym can give another character under another code page. The fixture then puts 850 back,
// so a row under 1208 leaves nothing behind for later tests.
struct KeyCase {
    const char *what;
    ULONG cp;
    // The two are passed separately because they can disagree: the Ctrl+C row has the keysym of c
    // but the control character 0x03, and expects 'c'.
    uint32_t sym, utf32;
    ULONG fs;
    // Zero means none. A USHORT ends at 0xFFFF, so the row for 0x1F600 expects 0 and not the
    // truncated 0xF600.
    USHORT ch, vk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.what;
}

class PmwinKeymap : public ::testing::TestWithParam<KeyCase> {
  protected:
    // Runs after a failed assertion too.
    void TearDown() override { DosSetProcessCp(850); }
};

TEST_P(PmwinKeymap, GivesTheCharacterAndVirtualKey) {
    const KeyCase &c = GetParam();
    ASSERT_EQ(DosSetProcessCp(c.cp), 0u);
    const pmwin::KeyStroke k = pmwin::TranslateKey(c.sym, c.utf32, c.fs);
    EXPECT_EQ(k.ch, c.ch) << c.what;
    EXPECT_EQ(k.vk, c.vk) << c.what;
    // One of the two is enough: Shift+Tab has only VK_BACKTAB and counts as posted, while F13 has
    // neither and does not.
    EXPECT_EQ(k.Posted(), c.ch != 0 || c.vk != 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PmwinKeymap,
    ::testing::Values(
        KeyCase{"a letter", 850, XKB_KEY_a, 'a', 0, 'a', 0},
        // The character is the layout's, not a letter shifted here: a capital without Shift
        // (as a virtual keyboard sends it) stays a capital.
        KeyCase{"a capital without Shift", 850, XKB_KEY_A, 'A', 0, 'A', 0},
        KeyCase{"a shifted digit of a layout", 850, XKB_KEY_exclam, '!', KC_SHIFT, '!', 0},
        KeyCase{"space is a character and a virtual key", 850, XKB_KEY_space, ' ', 0, ' ',
                VK_SPACE},
        KeyCase{"e acute under 850", 850, XKB_KEY_eacute, 0xE9, 0, 0x82, 0},
        KeyCase{"e acute under UTF-8", 1208, XKB_KEY_eacute, 0xE9, 0, 0xE9, 0},
        KeyCase{"the euro sign, which 850 lacks", 850, XKB_KEY_EuroSign, 0x20AC, 0, 0, 0},
        KeyCase{"the euro sign under UTF-8", 1208, XKB_KEY_EuroSign, 0x20AC, 0, 0x20AC, 0},
        KeyCase{"a character beyond U+FFFF under UTF-8", 1208, 0x0101F600, 0x1F600, 0, 0, 0},
        KeyCase{"Ctrl+C gives its letter", 850, XKB_KEY_c, 0x03, KC_CTRL, 'c', 0},
        KeyCase{"Return", 850, XKB_KEY_Return, '\r', 0, '\r', VK_NEWLINE},
        KeyCase{"the keypad's Enter", 850, XKB_KEY_KP_Enter, '\r', 0, '\r', VK_ENTER},
        KeyCase{"Escape", 850, XKB_KEY_Escape, 0x1B, 0, 0x1B, VK_ESC},
        KeyCase{"Backspace", 850, XKB_KEY_BackSpace, 0x08, 0, 0x08, VK_BACKSPACE},
        KeyCase{"Tab", 850, XKB_KEY_Tab, '\t', 0, '\t', VK_TAB},
        KeyCase{"Shift+Tab", 850, XKB_KEY_Tab, '\t', KC_SHIFT, 0, VK_BACKTAB},
        KeyCase{"ISO_Left_Tab", 850, XKB_KEY_ISO_Left_Tab, 0, KC_SHIFT, 0, VK_BACKTAB},
        KeyCase{"Delete gives no character", 850, XKB_KEY_Delete, 0x7F, 0, 0, VK_DELETE},
        KeyCase{"the keypad's Home", 850, XKB_KEY_KP_Home, 0, 0, 0, VK_HOME},
        KeyCase{"F1", 850, XKB_KEY_F1, 0, 0, 0, VK_F1},
        KeyCase{"F12", 850, XKB_KEY_F12, 0, 0, 0, VK_F1 + 11},
        KeyCase{"F13 is none of PM's", 850, XKB_KEY_F13, 0, 0, 0, 0},
        KeyCase{"Shift alone", 850, XKB_KEY_Shift_L, 0, KC_SHIFT, 0, VK_SHIFT},
        KeyCase{"Control alone", 850, XKB_KEY_Control_R, 0, KC_CTRL, 0, VK_CTRL},
        KeyCase{"Alt alone", 850, XKB_KEY_Alt_L, 0, KC_ALT, 0, VK_ALT},
        KeyCase{"a key of no meaning", 850, XKB_KEY_XF86AudioMute, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase> &i) { return std::to_string(i.index); });

} // namespace
