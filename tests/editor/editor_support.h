// Shared test support for the editor: a temp-folder fixture on the memory
// console, an expected-screen builder (text + colour runs), and the editor
// screen and settings bytes as the tests expect them, built here by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "editor.h"
#include "host.h"
#include "scratch.h"
#include "testconsole.h"

// A piece of text in one attribute (background << 4 | foreground).
struct Run {
  std::string Text;
  int Attr;
};
using Runs = std::vector<Run>;

Runs operator+(Runs a, const Runs& b);

// An expected 80x25 screen.
struct Screen {
  uint8_t Glyph[ScreenRows][ScreenColumns];
  uint8_t Attr[ScreenRows][ScreenColumns];
};

Screen BlankScreen(int attr = 0x07);
// Writes runs from (column, row) on, within the row.
void Put(Screen& screen, int column, int row, const Runs& runs);
// Sets the attribute of count cells, keeping their glyphs.
void Recolor(Screen& screen, int column, int row, int count, int attr);
// Compares the console grid with the expected screen, row by row.
void ExpectScreen(const Screen& want);
// Expects the cursor at (column, row).
void ExpectCursor(int column, int row);

// The settings as the tests see them; defaults as shipped.
struct Look {
  std::string Path = "C:\\TELEGARD\\";
  std::string Output = "MUSTERLY.MSG";
  int Header = 9, BbsName = 15, Separator = 9, UserName = 14, Location = 13;
  int Gender = 3, LastOn = 10, Footer1 = 4, Footer2 = 7, Total = 12;
  char Mci = 'N', Codes = 'Y';
  uint8_t Sep = 0xC4;
};

// The 87 bytes of a settings file holding look (zeros behind the texts).
std::string LookBytes(const Look& look);
// The record holding look.
SettingsRecord LookRecord(const Look& look);
// The full editor screen for look; blank cells in blankAttr.
Screen EditorScreen(const Look& look, int blankAttr = 0x07);
// Two decimal digits.
std::string TwoDigits(int n);

// Each test on a fresh memory console, in its own temp folder, with program
// ends thrown as ProgramEnded.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Runs the editor on the scripted keys; returns its exit code (255 when the
  // script runs out, as with the interrupt key).
  int RunWithKeys(const std::string& keys);
  void Keys(const std::string& keys) { ScriptKeys(keys.data(), keys.size()); }

  ScratchFolder Folder;
};
