// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string_view>

namespace orlisk {

// The system's default printer, one document at a time. Positions are in twips (1/1440 inch).
// Every call reports a failure (no default printer, a printer that cannot start or finish the
// document) by returning false; after a failure the document is dropped and the next call
// starts a new one. Text is UTF-8.
class Printer {
 public:
  virtual ~Printer() = default;
  // Moves the coordinate origin to (x, y) from the top-left corner of the printable area;
  // starts the document when none is open.
  [[nodiscard]] virtual bool MoveOrigin(int xTwips, int yTwips) = 0;
  // Sets the print position, relative to the origin.
  [[nodiscard]] virtual bool SetPosition(int xTwips, int yTwips) = 0;
  // Prints text at the print position and ends its line: the position goes to x = 0 of the
  // next line. Line breaks in text (CR LF, CR or LF) start new lines; a break that ends the
  // text starts none.
  [[nodiscard]] virtual bool PrintLine(std::string_view text) = 0;
  // Ends the document, which hands it to the printer.
  [[nodiscard]] virtual bool EndDocument() = 0;
};

}  // namespace orlisk
