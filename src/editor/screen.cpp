// The editor screen: title, the two-column menu with the current values, and
// the preview of the list file in the chosen colours; plus the partial redraw
// after one colour has changed. The menu comes from the menu table, the
// preview from the list layout with its sample values.
#include <cstring>
#include <initializer_list>

#include "console.h"
#include "editor.h"

namespace {

// Appends "|" + the colour: the code WriteColored acts on.
void AppendColor(TextBuffer& line, const ColorCode& color) {
  AppendByte(line, '|');
  AppendField(line, color);
}

// Writes "|" + the colour + text through WriteColored.
void WriteInColor(const ColorCode& color, const void* text, size_t length, bool newline) {
  TextBuffer line;
  ClearText(line);
  AppendColor(line, color);
  AppendText(line, text, length);
  WriteColored(line.Data, line.Length, newline);
}

// Writes "|" + a colour item's code + text through WriteColored, without the
// text's trailing blanks: the padding behind a title keeps the colour it has.
void WriteInItemColor(const MenuItem& item, const SettingsRecord& settings, const char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  TextBuffer line;
  ClearText(line);
  AppendByte(line, '|');
  AppendText(line, FieldChars(settings, item), FieldLength(settings, item));
  AppendText(line, text, length);
  WriteColored(line.Data, line.Length, false);
}

// Writes "|15" + text through WriteColored: a menu value in white.
void WriteWhite(const void* text, size_t length, bool newline) {
  TextBuffer line;
  ClearText(line);
  AppendText(line, "|15", 3);
  AppendText(line, text, length);
  WriteColored(line.Data, line.Length, newline);
}

}  // namespace

void WriteItemValue(const MenuItem& item, const SettingsRecord& settings, bool newline) {
  switch (item.Kind) {
    case ItemKind::Path:
    case ItemKind::Name:
      WriteWhite(FieldChars(settings, item), FieldLength(settings, item), newline);
      break;
    case ItemKind::Character:
      WriteInColor(settings.SeparatorColor, &FieldByte(settings, item), 1, newline);
      break;
    case ItemKind::Color:
      ShowColorCode(FieldChars(settings, item), FieldLength(settings, item));
      break;
    case ItemKind::Switch:
      WriteWhite(&FieldByte(settings, item), 1, newline);
      break;
    case ItemKind::Reset:
    case ItemKind::Quit:
      if (newline) NewLine();
      break;
  }
}

namespace {

// Writes a menu item in the editor's colours: blue brackets, light blue key, grey label.
void WriteItem(const char* item, bool newline) {
  WriteMenuItem(1, 9, 7, "<>", 2, item, std::strlen(item), newline);
}

// A separator row: the colour through WriteColored, the copies written
// directly, so that a bar shows as a bar.
void WriteSeparatorRow(const SettingsRecord& settings, bool newline) {
  WriteInColor(settings.SeparatorColor, "", 0, false);
  for (size_t i = 0; i < SeparatorLength; ++i) PutByte(settings.SeparatorChar);
  if (newline) NewLine();
}

// A piece of a preview row: "|" + its colour (none: the colour before goes
// on), then its text.
struct RowPiece {
  const ColorCode* Color;
  const char* Text;
  size_t Length;
};

RowPiece Piece(const ColorCode* color, const char* text) { return {color, text, std::strlen(text)}; }

void WriteRow(std::initializer_list<RowPiece> pieces, bool newline) {
  TextBuffer line;
  ClearText(line);
  for (const RowPiece& piece : pieces) {
    if (piece.Color != nullptr) AppendColor(line, *piece.Color);
    AppendText(line, piece.Text, piece.Length);
  }
  WriteColored(line.Data, line.Length, newline);
}

void WriteHeadingRow(const SettingsRecord& settings) {
  WriteRow({Piece(&settings.HeaderColor, HeadingText), Piece(&settings.BbsNameColor, PreviewBbsName)}, true);
}

void WriteTitleRow(const SettingsRecord& settings) {
  TextBuffer line;
  ClearText(line);
  for (const ListColumn& column : ListColumns) {
    AppendColor(line, settings.*(column.Color));
    AppendText(line, column.Title);
    PadText(line, line.Length + TitlePadding(column));
  }
  WriteColored(line.Data, line.Length, true);
}

// The sample user's line, as a user line of the list but for the preview's
// shorter location (see the layout).
void WriteSampleRow(const SettingsRecord& settings) {
  const ListColumn& name = ListColumns[ColumnUserName];
  const ListColumn& location = ListColumns[ColumnLocation];
  const ListColumn& sex = ListColumns[ColumnSex];
  TextBuffer line;
  ClearText(line);
  AppendColor(line, settings.*(name.Color));
  AppendText(line, SampleName);
  PadText(line, line.Length + name.UserWidth - CountedNameLength(ConstantLength(SampleName)));
  AppendColor(line, settings.*(location.Color));
  AppendText(line, SampleLocation);
  PadText(line, line.Length + PreviewLocationWidth - ConstantLength(SampleLocation));
  AppendColor(line, settings.*(sex.Color));
  PadText(line, line.Length + location.UserWidth - PreviewLocationWidth);
  AppendText(line, SampleSex);
  PadText(line, line.Length + sex.UserWidth - ConstantLength(SampleSex));
  AppendColor(line, settings.*(ListColumns[ColumnLastCall].Color));
  AppendText(line, SampleLastCall);
  WriteColored(line.Data, line.Length, true);
}

void WriteTotalRow(const SettingsRecord& settings) {
  WriteRow({Piece(&settings.Footer1Color, TotalLead), Piece(&settings.TotalUsersColor, PreviewTotal),
            RowPiece{nullptr, TotalTail, PreviewTotalSpill}, Piece(&settings.Footer1Color, TotalTail + PreviewTotalSpill)},
           true);
}

void WriteCreditRow(const SettingsRecord& settings) {
  TextBuffer line;
  ClearText(line);
  AppendColor(line, settings.Footer2Color);
  for (const char* piece : CreditPieces) AppendText(line, piece);
  // The last row gets no line end, so the screen never scrolls.
  WriteColored(line.Data, line.Length, false);
}

void WritePreview(const SettingsRecord& settings) {
  MoveCursor(1, HeadingRow);
  WriteHeadingRow(settings);
  NewLine();
  WriteTitleRow(settings);
  WriteSeparatorRow(settings, true);
  WriteSampleRow(settings);
  WriteSeparatorRow(settings, true);
  WriteTotalRow(settings);
  WriteCreditRow(settings);
}

}  // namespace

void DrawEditorScreen(const SettingsRecord& settings) {
  ClearScreen();
  TextBuffer title;
  ClearText(title);
  AppendText(title, "|09MUSTERLY Config v");
  AppendText(title, VersionText);
  AppendText(title, " / ");
  AppendText(title, ReleaseDateText);
  WriteColored(title.Data, title.Length, true);
  NewLine();

  for (const MenuItem& item : MenuItems) {
    MoveCursor(item.Column, item.Row);
    // Reset and Quit have no value: the item ends its line itself.
    bool hasValue = item.Kind != ItemKind::Reset && item.Kind != ItemKind::Quit;
    WriteItem(item.Label, !hasValue);
    if (hasValue) WriteItemValue(item, settings, true);
  }

  WritePreview(settings);
}

namespace {

// Rewrites one preview piece of a colour item after its colour changed.
void RedrawPiece(const PreviewPiece& piece, const MenuItem& item, const SettingsRecord& settings) {
  switch (piece.Kind) {
    case PieceKind::None:
      break;
    case PieceKind::Text:
      MoveCursor(piece.Column, piece.Row);
      WriteInItemColor(item, settings, piece.Text);
      break;
    case PieceKind::SeparatorValue:
      for (const MenuItem& character : MenuItems) {
        if (character.Kind != ItemKind::Character) continue;
        MoveCursor(ValueColumn(character), character.Row);
        WriteItemValue(character, settings, true);
      }
      break;
    case PieceKind::Separator:
      MoveCursor(piece.Column, piece.Row);
      WriteSeparatorRow(settings, false);
      break;
    case PieceKind::Total:
      MoveCursor(piece.Column, piece.Row);
      WriteTotalRow(settings);
      break;
    case PieceKind::Credit:
      MoveCursor(piece.Column, piece.Row);
      WriteCreditRow(settings);
      break;
  }
}

}  // namespace

void RedrawAfterColor(uint8_t letter, const SettingsRecord& settings) {
  const MenuItem* item = FindMenuItem(letter);
  if (item == nullptr || item->Kind != ItemKind::Color) return;
  MoveCursor(ValueColumn(*item), item->Row);
  WriteItemValue(*item, settings, true);
  for (const PreviewPiece& piece : item->Pieces) RedrawPiece(piece, *item, settings);

  MoveCursor(1, InputRow);
  ClearToEndOfLine();
  MoveCursor(1, PaletteRow);
  ClearToEndOfLine();
}
