#include "platform/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/keyboard.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_names.h"

namespace {

constexpr int kDropped = -1;
constexpr int kPasted = -2;
constexpr int kUpCode = 1000;  // a key code ncurses recognised, bound to Up

// Input as ncurses hands on what it did not recognise. A pause of N ms (a
// `nothing` unit holding N) lets a get that waits less find nothing.
struct ScriptedInput {
  std::deque<InputUnit> units;
  InputSeam seam{[this](int wait_ms) {
                   while (!units.empty() && units.front().kind == InputUnit::Kind::nothing) {
                     bool outwaited = static_cast<int>(units.front().value) > wait_ms;
                     units.pop_front();
                     if (outwaited) return InputUnit{};
                   }
                   if (units.empty()) return InputUnit{};
                   InputUnit unit = units.front();
                   units.pop_front();
                   return unit;
                 },
                 [this](const InputUnit& unit) { units.push_front(unit); }};
};

constexpr int kPasteStartCode = 1002;  // the paste markers as codes ncurses recognised
constexpr int kPasteEndCode = 1003;

// Every known sequence, as under a terminal whose terminfo gives none of
// them another meaning, and xterm's paste markers.
TerminalKeyboard known_sequences() {
  TerminalKeyboard keyboard;
  keyboard.keys = {{kUpCode, KeyPress{0, scan::kUp}},
                   {kPasteStartCode, KeyPress{0, kPasteStartScan}},
                   {kPasteEndCode, KeyPress{0, kPasteEndScan}}};
  for (int i = 0; i < kKnownSequenceCount; ++i)
    keyboard.sequences.push_back(SequenceBinding{kKnownSequences[i].bytes, KeyPress{0, kKnownSequences[i].scan}});
  keyboard.sequences.push_back(SequenceBinding{"\033[200~", KeyPress{0, kPasteStartScan}});
  keyboard.sequences.push_back(SequenceBinding{"\033[201~", KeyPress{0, kPasteEndScan}});
  return keyboard;
}

struct Reading {
  std::vector<int> keys;        // KeyCodes, kDropped for input that is no key, kPasted for a paste
  std::vector<std::string> dropped;  // how the key probe names that input
  std::vector<std::string> pastes;   // the text of each paste
};

// What is read until the input is used up: each key read waits up to 50 ms.
Reading read_all(std::deque<InputUnit> units) {
  ScriptedInput input{std::move(units)};
  const TerminalKeyboard keyboard = known_sequences();
  Reading reading;
  for (;;) {
    KeyPress key;
    DroppedInput dropped;
    std::string pasted;
    switch (take_key(input.seam, keyboard, key, dropped, pasted, 50)) {
      case TerminalInput::nothing:
        if (input.units.empty()) return reading;
        break;
      case TerminalInput::key: reading.keys.push_back(key_code_of(key)); break;
      case TerminalInput::pasted:
        reading.keys.push_back(kPasted);
        reading.pastes.push_back(pasted);
        break;
      default:
        reading.keys.push_back(kDropped);
        reading.dropped.push_back(dropped.code != 0 ? "code " + std::to_string(dropped.code)
                                                    : input_name(dropped.bytes));
    }
  }
}

std::deque<InputUnit> characters(const std::string& bytes) {
  std::deque<InputUnit> units;
  for (unsigned char ch : bytes) units.push_back(InputUnit{InputUnit::Kind::byte, ch});
  return units;
}

std::deque<InputUnit> pause(int ms) { return {InputUnit{InputUnit::Kind::nothing, static_cast<char32_t>(ms)}}; }

std::deque<InputUnit> operator+(std::deque<InputUnit> a, const std::deque<InputUnit>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyReader, EscapeSequencesAsByteStrings) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\033", {kKeyEsc}},
      {"\033\033", {kKeyEsc, kKeyEsc}},
      {"\033c", {200 + 0x2E}},  // Alt-C, no Copy
      {"\033Q", {200 + 0x10}},  // Alt-Q, no Quit
      {"\0330", {200 + 0x81}},
      {"\033!", {kKeyEsc, '!'}},
      {"q\r\t\x7F", {'q', kKeyEnter, kKeyTab, kKeyBackspace}},
      // SS3 and CSI with a modifier: Shift-F1 to Shift-F4, and never the letter.
      {"\033O2P", {kKeyShiftF1}},
      {"\033O2Q", {shift_function_key(2)}},
      {"\033O2R", {shift_function_key(3)}},
      {"\033O2S", {shift_function_key(4)}},
      {"\033O1;2P", {kKeyShiftF1}},
      {"\033O1;2Q", {shift_function_key(2)}},
      {"\033[1;2S", {shift_function_key(4)}},
      {"\033OQ", {function_key(2)}},
      // Ctrl-Home and Ctrl-End from their ;5 forms.
      {"\033[1;5H", {kKeyCtrlHome}},
      {"\033[1;5F", {kKeyCtrlEnd}},
      {"\033O5H", {kKeyCtrlHome}},
      {"\033O1;5F", {kKeyCtrlEnd}},
      {"\033[7^", {kKeyCtrlHome}},
      // The VT220 Shift-F1 to Shift-F10, and the Linux console's F1.
      {"\033[23~", {kKeyShiftF1}},
      {"\033[25~", {shift_function_key(3)}},
      {"\033[34~", {shift_function_key(10)}},
      {"\033[[A", {kKeyF1}},
      {"\033[[E", {function_key(5)}},
      {"\033[21;2~", {shift_function_key(10)}},
      // Every other sequence is dropped whole, final byte and all, whatever its length.
      {"\033[1;5Cx", {kDropped, 'x'}},
      {"\033[99;9Cx", {kDropped, 'x'}},
      {"\033O2Xq", {kDropped, 'q'}},
      {"\033O3Q", {kDropped}},
      {"\033[1;3P", {kDropped}},
      {"\033[?1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30c", {kDropped}},
      {"\033[ q", {kDropped}},
      {"\033[", {kDropped}},
      {"\033Ox", {kDropped}},
      // A byte that can be no part of a sequence ends it and counts on its own:
      // the next Esc begins its own.
      {"\033[12\rq", {kDropped, kKeyEnter, 'q'}},
      {"\033[1\033[Ax", {kDropped, kKeyUp, 'x'}},
      {"\033O\033x", {kDropped, 200 + 0x2D}},
      // Mouse reports, X10 (three bytes of any value after ESC [ M) and SGR, are dropped whole.
      {"\033[M MDx", {kDropped, 'x'}},
      {"\033[M\xC3\xA9\xFFx", {kDropped, 'x'}},
      {"\033[<0;10;5Mx\033[<64;200;100mD", {kDropped, 'x', kDropped, 'D'}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(characters(c.bytes)).keys, c.keys) << c.bytes + 1;
}

// UTF-8 as Unicode defines it: every other sequence is dropped, a byte at a
// time, and holds up nothing that follows.
TEST(KeyReader, TypedCharactersAndBytesThatFormNone) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\xC3\xA9x", {0x82, 'x'}},                     // é
      {"\xE2\x96\x91", {0xB0}},                      // a light shade, three bytes
      {"\xFFx", {kDropped, 'x'}},
      {"\xC3x", {kDropped, 'x'}},                      // cut short
      {"\xC3\033[M !!x", {kDropped, kDropped, 'x'}},  // cut short by a mouse report
      {"\xC1\x81x", {kDropped, kDropped, 'x'}},       // overlong "A"
      {"\xE0\x81\x81x", {kDropped, kDropped, kDropped, 'x'}},
      {"\xED\xA0\x80x", {kDropped, kDropped, kDropped, 'x'}},  // a surrogate
      {"\xF4\x90\x80\x80x", {kDropped, kDropped, kDropped, kDropped, 'x'}},  // past U+10FFFF
      {"\xF0\x9F\x98\x80x", {kDropped, 'x'}},       // well formed, but not in the code page
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(characters(c.bytes)).keys, c.keys) << c.bytes;
}

// On a slow link the bytes of one sequence come apart, not only in one read.
TEST(KeyReader, ASequenceSplitAcrossReadsIsStillOneKey) {
  struct Case {
    std::deque<InputUnit> units;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {characters("\033[1;") + pause(120) + characters("2P"), {kKeyShiftF1}},
      {characters("\033O") + pause(150) + characters("2") + pause(150) + characters("Q"), {shift_function_key(2)}},
      {characters("\033[99;") + pause(100) + characters("9Cx"), {kDropped, 'x'}},
      {characters("\033[12") + pause(80) + characters(";3") + pause(80) + characters("4~q"), {kDropped, 'q'}},
      // Gone quiet for longer than kSequenceWaitMs: what came is dropped, what comes later is typed.
      {characters("\033[1;") + pause(kSequenceWaitMs + 1) + characters("q"), {kDropped, 'q'}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.units).keys, c.keys);
}

TEST(KeyReader, WhatWasDroppedIsNamedForTheKeyProbe) {
  std::deque<InputUnit> units = characters("\033O2X\033[1 q") + std::deque<InputUnit>{{InputUnit::Kind::code, 1001}} +
                                characters("\xE2\x82\xAC\xFF");
  Reading reading = read_all(units);
  EXPECT_EQ(reading.dropped, (std::vector<std::string>{"ESC O 2 X", "ESC [ 1 SP q", "code 1001", "E2h 82h ACh", "FFh"}));
}

// Text between the paste markers is one paste, never keys: its characters up
// to the first CR or LF, without control characters; the rest of it is read
// and dropped, and what follows the end marker is keys again.
TEST(KeyReader, APasteIsTextUpToItsFirstLineEnd) {
  struct Case {
    std::deque<InputUnit> units;
    std::vector<int> keys;
    std::vector<std::string> pastes;
  };
  const std::deque<InputUnit> start_code = {{InputUnit::Kind::code, kPasteStartCode}};
  const std::deque<InputUnit> end_code = {{InputUnit::Kind::code, kPasteEndCode}};
  const Case cases[] = {
      {characters("\033[200~today\033[201~x"), {kPasted, 'x'}, {"today"}},
      {characters("\033[200~ab\rdy\033[201~q"), {kPasted, 'q'}, {"ab"}},
      {characters("\033[200~ab\ndy\ray\033[201~"), {kPasted}, {"ab"}},
      {characters("\033[200~\rdaily\033[201~"), {kPasted}, {""}},
      // Controls, keys and escape sequences inside are no text and no keys.
      {characters("\033[200~a\tb\x7F\033[Ac\033\033[1;5Hd\033[201~"), {kPasted}, {"abcd"}},
      {characters("\033[200~caf\xC3\xA9 \xE2\x96\x91\xFF!\033[201~"), {kPasted}, {"caf\x82 \xB0!"}},
      {characters("\033[200~a") + std::deque<InputUnit>{{InputUnit::Kind::code, kUpCode}} + characters("b\033[201~"),
       {kPasted}, {"ab"}},
      // Another start marker inside is no part of it; an end marker alone is an empty paste.
      {characters("\033[200~a\033[200~b\033[201~\033[201~d"), {kPasted, kPasted, 'd'}, {"ab", ""}},
      // The markers as ncurses recognised them, and split across reads.
      {start_code + characters("yes") + end_code + characters("n"), {kPasted, 'n'}, {"yes"}},
      {characters("\033[20") + pause(150) + characters("0~ok\033[2") + pause(150) + characters("01~"), {kPasted}, {"ok"}},
  };
  for (const Case& c : cases) {
    Reading reading = read_all(c.units);
    EXPECT_EQ(reading.keys, c.keys) << testing::PrintToString(c.pastes);
    EXPECT_EQ(reading.pastes, c.pastes);
  }
}

// A start marker whose end does not come ends the paste once no input came for
// a second; input that keeps coming stays part of the paste, however long it takes.
TEST(KeyReader, APasteWithoutItsEndEndsAfterASecondWithoutInput) {
  struct Case {
    std::deque<InputUnit> units;
    std::vector<int> keys;
    std::vector<std::string> pastes;
  };
  const Case cases[] = {
      {characters("\033[200~") + pause(kPasteWaitMs + 1) + characters("d"), {kPasted, 'd'}, {""}},
      {characters("\033[200~ab") + pause(kPasteWaitMs + 1) + characters("ay"), {kPasted, 'a', 'y'}, {"ab"}},
      {characters("\033[200~ab") + pause(kPasteWaitMs) + characters("c") + pause(kPasteWaitMs) + characters("d") +
           pause(kPasteWaitMs + 1) + characters("y"),
       {kPasted, 'y'}, {"abcd"}},
  };
  for (const Case& c : cases) {
    Reading reading = read_all(c.units);
    EXPECT_EQ(reading.keys, c.keys) << testing::PrintToString(c.pastes);
    EXPECT_EQ(reading.pastes, c.pastes);
  }
}

// A paste keeps at most kPasteKept characters of its text and reads the rest.
TEST(KeyReader, ALongPasteIsReadWholeAndKeptInPart) {
  Reading reading = read_all(characters("\033[200~" + std::string(kPasteKept + 500, 'x') + "\033[201~q"));
  EXPECT_EQ(reading.keys, (std::vector<int>{kPasted, 'q'}));
  ASSERT_EQ(reading.pastes.size(), 1u);
  EXPECT_EQ(reading.pastes[0], std::string(kPasteKept, 'x'));
}

// A sequence ncurses recognised right after an Esc is a key of its own.
TEST(KeyReader, EscThenARecognisedKeyAndAResize) {
  std::deque<InputUnit> units = characters("\033");
  units.push_back(InputUnit{InputUnit::Kind::code, kUpCode});
  EXPECT_EQ(read_all(units).keys, (std::vector<int>{kKeyEsc, kKeyUp}));

  ScriptedInput input{{InputUnit{InputUnit::Kind::resized, 0}}};
  KeyPress key;
  DroppedInput dropped;
  std::string pasted;
  EXPECT_EQ(take_key(input.seam, TerminalKeyboard{}, key, dropped, pasted, 0), TerminalInput::resized);
}

}  // namespace
