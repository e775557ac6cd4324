#pragma once

#include <QImage>
#include <QWidget>

#include "components/canvas.h"

namespace quarn {

// A windowless control in the GDI manner: it owns a surface and a canvas on
// it. Paint() redraws the whole surface synchronously (property setters call
// it); Invalidate() only marks the control dirty and asks Qt for an update;
// paintEvent paints if dirty and then blits. A dirty control must be painted
// (FlushPaint) before its owner draws into it directly.
class GraphicControl : public QWidget {
  Q_OBJECT

 public:
  explicit GraphicControl(QWidget* parent = nullptr);

  Canvas& canvas() { return canvas_; }
  const QImage& Surface() const { return surface_; }

  virtual void Paint() = 0;
  // What a property setter calls after a change: Paint() at once, or at the
  // end of the PaintBatch that is open.
  void PropertyChanged();
  void Invalidate();
  void FlushPaint();
  bool IsDirty() const { return dirty_; }
  // How often Paint() ran; lets tests see that a write did not repaint.
  int PaintCount() const { return paintCount_; }

  // A control set up property by property paints once, when the batch
  // ends, instead of once a property; synchronous as ever outside one.
  class PaintBatch {
   public:
    explicit PaintBatch(GraphicControl& control) : control_(control) { ++control_.batches_; }
    ~PaintBatch();
    PaintBatch(const PaintBatch&) = delete;
    PaintBatch& operator=(const PaintBatch&) = delete;

   private:
    GraphicControl& control_;
  };

 protected:
  // Subclasses call this at the start of Paint(): it brings the surface to
  // the control's size (no surface while the size is empty: drawing then does
  // nothing, but the paint still runs), counts the paint and asks for a blit.
  void BeginPaint();
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

  QImage surface_;
  Canvas canvas_{&surface_};

 private:
  void NewSurface();

  bool dirty_ = true;
  int paintCount_ = 0;
  int batches_ = 0;            // PaintBatches open
  bool paintBatched_ = false;  // a setter asked for a paint within one
};

}  // namespace quarn
