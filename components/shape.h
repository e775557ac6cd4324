#pragma once

#include <QWidget>

#include "components/colors.h"

namespace quarn {

// A rectangle shape: a one-pixel outline in the pen colour around a fill in
// the brush colour. Colours are TColor values, system colours resolved
// through the palette when painting.
class Shape : public QWidget {
  Q_OBJECT

 public:
  explicit Shape(QWidget* parent = nullptr);

  TColor PenColor() const { return penColor_; }
  void SetPenColor(TColor color);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor penColor_ = clBlack;
  TColor brushColor_ = clWhite;
};

}  // namespace quarn
