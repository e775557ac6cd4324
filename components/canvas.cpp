#include "components/canvas.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QTransform>

namespace quarn {

namespace {

using i64 = std::int64_t;
__extension__ using i128 = __int128;

// Floor division for a positive divisor.
i128 FloorDiv(i128 num, i128 den) {
  i128 q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Height == b.Height && a.Bold == b.Bold && a.Italic == b.Italic;
}

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont f(font.Name);
  f.setPixelSize(std::max(1, font.Height));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  return f;
}

TextBox AlignTextBox(unsigned align, int width, int height, int ascent) {
  TextBox b{0, 0, width, height, ascent};
  switch (align & TA_CENTER) {
    case TA_RIGHT:
      b.Left = -width;
      break;
    case TA_CENTER:
      b.Left = -(width / 2);
      break;
    default:
      break;
  }
  switch (align & TA_BASELINE) {
    case TA_BOTTOM:
      b.Top = -height;
      break;
    case TA_BASELINE:
      b.Top = -ascent;
      break;
    default:
      break;
  }
  return b;
}

void Canvas::LineTo(int x, int y) {
  Line(pos_.x(), pos_.y(), x, y);
  pos_ = QPoint(x, y);
}

void Canvas::Polyline(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y2);
}

// Bresenham over the major axis, without the end pixel, as GDI's diamond rule
// for cosmetic lines sets them: the pixel of each major step is the nearest to
// the true line, a tie going to the smaller minor coordinate (the upper pixel
// of a flat line, the left one of a steep line). It is computed from the end
// with the smaller major coordinate, so a line sets the same pixels in both
// directions. Only the steps inside the surface are walked, so far-away
// endpoints cost nothing.
void Canvas::Line(int x0, int y0, int x1, int y1) {
  if (target_ == nullptr || target_->isNull()) return;
  const i64 dx = i64(x1) - x0;
  const i64 dy = i64(y1) - y0;
  if (dx == 0 && dy == 0) return;
  const int width = target_->width();
  const int height = target_->height();
  if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= width && x1 >= width) ||
      (y0 >= height && y1 >= height))
    return;

  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // (M, m): major and minor coordinate; 'a' is the end with the smaller M.
  i64 mA0 = xMajor ? x0 : y0, mi0 = xMajor ? y0 : x0;
  i64 mA1 = xMajor ? x1 : y1, mi1 = xMajor ? y1 : x1;
  const bool forward = mA1 > mA0;
  if (!forward) {
    std::swap(mA0, mA1);
    std::swap(mi0, mi1);
  }
  const i64 dM = mA1 - mA0;  // > 0
  const i64 dm = mi1 - mi0;
  const i64 majorSize = xMajor ? width : height;
  const i64 minorSize = xMajor ? height : width;

  i64 first = forward ? mA0 : mA0 + 1;
  i64 last = forward ? mA1 - 1 : mA1;
  first = std::max<i64>(first, 0);
  last = std::min<i64>(last, majorSize - 1);
  if (first > last) return;

  // m(M) = mi0 + floor((2 (M - mA0) dm + dM - 1) / (2 dM)), kept as quotient
  // and remainder while M steps by one.
  const i64 den = 2 * dM;
  const i128 num = i128(2) * (first - mA0) * dm + dM - 1;
  const i128 q = FloorDiv(num, den);
  i64 rem = i64(num - q * den);
  i128 minorStart = i128(mi0) + q;
  // Clamped so that it stays representable; a clamped value is off the
  // surface for at least as many steps as the walk can take.
  const i128 limit = i128(1) << 40;
  i64 minor = i64(std::clamp(minorStart, -limit, limit));
  const i64 step = 2 * dm;

  const QRgb color = Resolve(Pen.Color);
  const bool xorMode = Pen.Mode == pmXor;
  const QRgb xorBits = color & 0x00FFFFFFu;
  auto* bits = reinterpret_cast<QRgb*>(target_->bits());
  const i64 stride = target_->bytesPerLine() / i64(sizeof(QRgb));

  for (i64 M = first; M <= last; ++M) {
    if (minor >= 0 && minor < minorSize) {
      QRgb* p = xMajor ? bits + minor * stride + M : bits + M * stride + minor;
      if (xorMode)
        *p ^= xorBits;
      else
        *p = color;
    }
    rem += step;
    if (rem >= den) {
      rem -= den;
      ++minor;
    } else if (rem < 0) {
      rem += den;
      --minor;
    }
  }
}

void Canvas::Fill(i64 x1, i64 y1, i64 x2, i64 y2, QRgb color, bool xorMode) {
  if (target_ == nullptr || target_->isNull()) return;
  x1 = std::max<i64>(x1, 0);
  y1 = std::max<i64>(y1, 0);
  x2 = std::min<i64>(x2, target_->width());
  y2 = std::min<i64>(y2, target_->height());
  if (x1 >= x2 || y1 >= y2) return;
  const QRgb xorBits = color & 0x00FFFFFFu;
  auto* bits = reinterpret_cast<QRgb*>(target_->bits());
  const i64 stride = target_->bytesPerLine() / i64(sizeof(QRgb));
  for (i64 y = y1; y < y2; ++y) {
    QRgb* line = bits + y * stride;
    if (xorMode) {
      for (i64 x = x1; x < x2; ++x) line[x] ^= xorBits;
    } else {
      std::fill(line + x1, line + x2, color);
    }
  }
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  i64 l = std::min(x1, x2), r = std::max(x1, x2);
  i64 t = std::min(y1, y2), b = std::max(y1, y2);
  if (l == r || t == b) return;
  const bool xorMode = Pen.Mode == pmXor;
  const QRgb pen = Resolve(Pen.Color);
  // Each pixel once, so that XOR twice restores.
  Fill(l + 1, t + 1, r - 1, b - 1, Resolve(Brush.Color), xorMode);
  Fill(l, t, r, t + 1, pen, xorMode);
  if (b - 1 > t) Fill(l, b - 1, r, b, pen, xorMode);
  Fill(l, t + 1, l + 1, b - 1, pen, xorMode);
  if (r - 1 > l) Fill(r - 1, t + 1, r, b - 1, pen, xorMode);
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
  Fill(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), Resolve(Brush.Color),
       false);
}

const QFontMetrics& Canvas::Metrics() const {
  if (!qfont_ || !SameFont(cachedFont_, Font)) {
    cachedFont_ = Font;
    qfont_ = ToQFont(Font);
    metrics_.emplace(*qfont_);
  }
  return *metrics_;
}

TextBox Canvas::BoxFor(const QString& text) const {
  const QFontMetrics& m = Metrics();
  return AlignTextBox(align_, m.horizontalAdvance(text), m.ascent() + m.descent(), m.ascent());
}

int Canvas::TextWidth(const QString& text) const {
  return Metrics().horizontalAdvance(text);
}

int Canvas::TextHeight(const QString&) const {
  const QFontMetrics& m = Metrics();
  return m.ascent() + m.descent();
}

void Canvas::TextOut(int x, int y, const QString& text) {
  if (text.isEmpty() || target_ == nullptr || target_->isNull()) return;
  const TextBox b = BoxFor(text);
  const i64 left = i64(x) + b.Left;
  const i64 top = i64(y) + b.Top;
  if (left >= target_->width() || top >= target_->height() || left + b.Width <= 0 ||
      top + b.Height <= 0)
    return;
  QPainter p(target_);
  p.fillRect(QRect(int(left), int(top), b.Width, b.Height), QColor(Resolve(Brush.Color)));
  p.setFont(*qfont_);
  p.setPen(QColor(Resolve(Font.Color)));
  p.drawText(int(left), int(top) + b.Ascent, text);
}

// Drawn upright into a box of its own and turned a quarter counter-clockwise:
// the alignment applies in the turned frame, where the text's "down" is the
// surface's right, so the box's text pixel (i, j) lands on (x + Top + j,
// y - Left - 1 - i).
void Canvas::TextOutRotated(int x, int y, const QString& text) {
  if (text.isEmpty() || target_ == nullptr || target_->isNull()) return;
  const TextBox b = BoxFor(text);
  if (b.Width <= 0 || b.Height <= 0) return;
  const i64 left = i64(x) + b.Top;
  const i64 top = i64(y) - b.Left - b.Width;
  if (left >= target_->width() || top >= target_->height() || left + b.Height <= 0 ||
      top + b.Width <= 0)
    return;
  QImage box(b.Width, b.Height, QImage::Format_RGB32);
  box.fill(QColor(Resolve(Brush.Color)));
  {
    QPainter q(&box);
    q.setFont(*qfont_);
    q.setPen(QColor(Resolve(Font.Color)));
    q.drawText(0, b.Ascent, text);
  }
  QPainter p(target_);
  p.drawImage(int(left), int(top), box.transformed(QTransform().rotate(-90)));
}

}  // namespace quarn
