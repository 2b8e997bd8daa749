// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/AboutFrm.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/Fonts.h"
#include "app/ProgramIcon.h"
#include "app_base/Command.h"
#include "base/Twips.h"
#include "base/Version.h"
#include "platform/QtText.h"

namespace orlisk {

AboutFrm::AboutFrm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("AboutFrm"));
  setWindowTitle(QStringLiteral("About Orlisk"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont());
  // 4680 x 3480 is the inner area, as the form designer stores it.
  resize(4680 / TwipsPerPixel, 3480 / TwipsPerPixel);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture1"));
  picture->setGeometry(Twips(120, 120, 2295, 3255));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setPixmap(QPixmap(QStringLiteral(":/about.png")));

  auto* version = new QLabel(QStringLiteral("Version ") + FromUtf8(ProgramVersion()), this);
  version->setObjectName(QStringLiteral("Label1"));
  version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  version->setGeometry(Twips(2520, 240, 1935, 375));

  auto* feedback = new QLabel(
      QStringLiteral("Please send your comments and fault reports to %1").arg(FeedbackAddress),
      this);
  feedback->setObjectName(QStringLiteral("Label2"));
  feedback->setWordWrap(true);
  feedback->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  feedback->setTextInteractionFlags(Qt::TextSelectableByMouse);
  feedback->setGeometry(Twips(2520, 1560, 2055, 735));

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("Command1"));
  close->setGeometry(Twips(3720, 3000, 735, 375));
  ConnectLocal(this, close, &QPushButton::clicked, &QDialog::accept);

  // What a screen reader says of the picture and the box.
  picture->setAccessibleName(QStringLiteral("Orlisk picture"));
  setAccessibleDescription(version->text());
}

}  // namespace orlisk
