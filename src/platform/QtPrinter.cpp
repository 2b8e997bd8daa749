// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtPrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

#include "platform/QtText.h"

namespace orlisk {
namespace {

constexpr double TwipsPerInch = 1440.0;

QFont PrintFont() {
  QFont font(QStringLiteral("Arial"), 10);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// CR LF, CR and LF each end a line; a break at the very end starts no further line.
QStringList SplitLines(const QString& text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
        ++i;
      }
      lines << line;
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.isEmpty() || lines.isEmpty()) {
    lines << line;
  }
  return lines;
}

}  // namespace

QtPrinter::QtPrinter() : font_(PrintFont()) {}

QtPrinter::QtPrinter(QString pdfFile) : pdfFile_(std::move(pdfFile)), font_(PrintFont()) {}

QtPrinter::~QtPrinter() {
  if (painter_ && painter_->isActive()) {
    // A document that was never ended is not handed to the printer.
    printer_->abort();
    painter_->end();
  }
}

bool QtPrinter::Begin() {
  if (painter_) {
    return true;
  }
  if (pdfFile_.isEmpty()) {
    if (QPrinterInfo::defaultPrinter().isNull()) {
      return false;
    }
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  } else {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfFile_);
  }
  printer_->setDocName(QStringLiteral("Orlisk memo"));
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    Drop();
    return false;
  }
  painter_->setFont(font_);
  originX_ = originY_ = x_ = y_ = 0;
  return true;
}

void QtPrinter::Drop() {
  if (painter_ && painter_->isActive()) {
    printer_->abort();
    painter_->end();
  }
  painter_.reset();
  printer_.reset();
}

double QtPrinter::FromTwips(int twips) const {
  return twips * printer_->resolution() / TwipsPerInch;
}

bool QtPrinter::MoveOrigin(int xTwips, int yTwips) {
  if (!Begin()) {
    return false;
  }
  originX_ = FromTwips(xTwips);
  originY_ = FromTwips(yTwips);
  return true;
}

bool QtPrinter::SetPosition(int xTwips, int yTwips) {
  if (!Begin()) {
    return false;
  }
  x_ = FromTwips(xTwips);
  y_ = FromTwips(yTwips);
  return true;
}

bool QtPrinter::PrintLine(std::string_view text) {
  if (!Begin()) {
    return false;
  }
  const QString all = FromUtf8(text);
  for (const QString& line : SplitLines(all)) {
    if (!PrintOneLine(line)) {
      Drop();
      return false;
    }
  }
  return true;
}

bool QtPrinter::PrintOneLine(const QString& line) {
  const QRectF page = printer_->pageLayout().paintRectPixels(printer_->resolution());
  const double width = std::max(1.0, page.width() - originX_ - x_);
  const double bottom = page.height() - originY_;
  const double spacing = QFontMetricsF(font_, printer_.get()).lineSpacing();

  QTextLayout layout(line, font_, printer_.get());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(width);
  }
  layout.endLayout();

  // An empty text still takes one line.
  const int rows = std::max(1, layout.lineCount());
  for (int k = 0; k < rows; ++k) {
    // A page holds at least one line, so a font taller than the page cannot loop.
    if (y_ > 0 && y_ + spacing > bottom) {
      if (!printer_->newPage()) {
        return false;
      }
      y_ = 0;
    }
    if (k < layout.lineCount()) {
      QTextLine row = layout.lineAt(k);
      row.setPosition(QPointF(0, 0));
      row.draw(painter_.get(), QPointF(originX_ + x_, originY_ + y_));
    }
    y_ += spacing;
  }
  x_ = 0;
  return true;
}

bool QtPrinter::EndDocument() {
  if (!painter_) {
    return false;  // nothing was printed, or the document was dropped
  }
  const bool ended = painter_->end() && printer_->printerState() != QPrinter::Error;
  painter_.reset();
  printer_.reset();
  return ended;
}

}  // namespace orlisk
