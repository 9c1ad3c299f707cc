#pragma once
// The PANEL element: a blank panel control that the host application fills
// through the viewer's panel events, standing inline in a text run or
// floating at its side.

#include <functional>
#include <memory>
#include <string>

#include "htmlview/tree/section_base.h"
#include "platform/ui/control.h"

class TAttributeList;
class TCellBasic;

// The panel control: a blank panel the host fills; off screen (left -4000)
// until the line painter places it.
class ThvPanel : public platform::ui::TCustomPanel {
 public:
  explicit ThvPanel(platform::ui::TComponent* owner) : TCustomPanel(owner) {}
  // When false the panel is never shown; the create handler may clear it.
  bool PanelShown = true;
};

// OnPanelCreate (sender, name, type, source, panel); OnPanelDestroy (sender, panel).
using TPanelCreateEvent =
    std::function<void(void* sender, const std::string& name, const std::string& type, const std::string& src,
                       ThvPanel* panel)>;
using TPanelDestroyEvent = std::function<void(void* sender, ThvPanel* panel)>;
// OnPanelPrint (sender, panel): offered for a printed copy of the page; this
// system prints nothing, so the event is held and never fired.
using TPanelPrintEvent = std::function<void(void* sender, ThvPanel* panel)>;

class TPanelObj : public TFloatingObj {
 public:
  // Builds the panel from the PANEL element's attributes and joins the
  // document's Panels.
  TPanelObj(TSectionList* document, TCellBasic* cell, const TAttributeList& attributes, int position);
  // A copy for another document: a panel control of its own on that
  // document's paint panel, of the same size and shown state, which joins
  // its Panels (no create event: no element was read).
  TPanelObj(TSectionList* target, const TPanelObj& source);
  // Calls OnPanelDestroy, frees the panel and leaves Panels.
  ~TPanelObj() override;

  void LayOutObject(TSectionList* document, platform::gfx::Canvas& canvas, TFontObj* fontRun,
                    int availWidth) override;
  std::unique_ptr<TFloatingObj> CloneFor(TSectionList* target) const override;

  TSectionList* Document;
  bool PaintedOnScreen = false;
  // Owned; also freed with the paint panel, which then lets it go here.
  platform::ui::TControlPtr<ThvPanel> Panel;
  double Ratio = 0;

 private:
  // The blank panel control, off screen, owned and parented by the
  // document's paint panel.
  void MakePanel();
};
