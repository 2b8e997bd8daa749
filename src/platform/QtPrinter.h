// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QFont>
#include <QString>
#include <memory>

#include "platform/Printer.h"

class QPainter;
class QPrinter;

namespace orlisk {

// Qt Print Support on the system's default printer (through CUPS on Debian), or into a PDF
// file. Lines wider than the printable area wrap at word boundaries (anywhere inside a word
// too long for a line); a line that would pass the bottom of the printable area goes on a new
// page, at the origin's height.
class QtPrinter : public Printer {
 public:
  // The system's default printer; none installed is a failure.
  QtPrinter();
  // A PDF file in place of the printer.
  explicit QtPrinter(QString pdfFile);
  ~QtPrinter() override;
  QtPrinter(const QtPrinter&) = delete;
  QtPrinter& operator=(const QtPrinter&) = delete;

  [[nodiscard]] bool MoveOrigin(int xTwips, int yTwips) override;
  [[nodiscard]] bool SetPosition(int xTwips, int yTwips) override;
  [[nodiscard]] bool PrintLine(std::string_view text) override;
  [[nodiscard]] bool EndDocument() override;

 private:
  [[nodiscard]] bool Begin();
  [[nodiscard]] bool PrintOneLine(const QString& line);
  [[nodiscard]] double FromTwips(int twips) const;
  void Drop();

  QString pdfFile_;  // empty: the default printer
  QFont font_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  // In device units: the origin from the printable area's corner, the position from the origin.
  double originX_ = 0;
  double originY_ = 0;
  double x_ = 0;
  double y_ = 0;
};

}  // namespace orlisk
