#include "app/ProgramIcon.h"

namespace orlisk {

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/orlisk-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace orlisk
