// Writes the user guide's pictures, or looks for one of them on the screen.
//
//   render_pictures DIR                  writes DIR/<name>.png for every picture
//   render_pictures --on-screen PICTURE SECONDS
//                                        waits until the screen shows PICTURE
//                                        somewhere, pixel for pixel; exit 0 when
//                                        it does, 1 when SECONDS pass without it
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QThread>

#include "components/fonts.h"
#include "tests/docs/page_pictures.h"

namespace {

bool ShowsAt(const QImage& screen, const QImage& picture, int left, int top) {
  const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* shown = screen.constScanLine(top + y) + static_cast<std::ptrdiff_t>(left) * 4;
    if (std::memcmp(shown, picture.constScanLine(y), rowBytes) != 0) return false;
  }
  return true;
}

bool Shows(const QImage& screen, const QImage& picture, QPoint* where) {
  for (int top = 0; top + picture.height() <= screen.height(); ++top) {
    for (int left = 0; left + picture.width() <= screen.width(); ++left) {
      if (ShowsAt(screen, picture, left, top)) {
        *where = QPoint(left, top);
        return true;
      }
    }
  }
  return false;
}

int WaitForPictureOnScreen(const QString& path, int seconds) {
  const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
  if (picture.isNull()) {
    std::fprintf(stderr, "render_pictures: cannot read %s\n", qPrintable(path));
    return 2;
  }
  const QDeadlineTimer deadline(seconds * 1000);
  QImage screen;
  do {
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    QPoint where;
    if (Shows(screen, picture, &where)) {
      std::printf("the screen shows %s at %d,%d\n", qPrintable(path), where.x(), where.y());
      return 0;
    }
    QThread::msleep(200);
  } while (!deadline.hasExpired());
  const QString saved = QDir::temp().filePath(QStringLiteral("quarn610-screen.png"));
  screen.save(saved);
  std::fprintf(stderr, "render_pictures: the screen does not show %s; it showed %s\n",
               qPrintable(path), qPrintable(saved));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  quarn::InstallFontSubstitutions();
  const QStringList args = QApplication::arguments().mid(1);
  if (args.size() == 3 && args[0] == QLatin1String("--on-screen")) {
    return WaitForPictureOnScreen(args[1], args[2].toInt());
  }
  if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
    std::fputs("usage: render_pictures DIR | --on-screen PICTURE SECONDS\n", stderr);
    return 2;
  }
  QDir().mkpath(args[0]);
  for (const quarn::GuidePicture& picture : quarn::RenderGuidePictures()) {
    const QString path = QDir(args[0]).filePath(picture.name + QStringLiteral(".png"));
    if (!picture.image.save(path)) {
      std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
