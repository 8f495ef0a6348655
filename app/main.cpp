// vrek-tools: the window for maintaining a VRX container of virtual floppy disks.
#include <QApplication>

#include "app/Unit1.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  return WinMain();
}
