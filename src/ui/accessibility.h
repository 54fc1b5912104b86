// What a screen reader finds in the windows: separators and other drawing-only
// widgets are left out of the accessibility tree.
#pragma once

class QWidget;

namespace kovrel::ui {

// Marks a widget as drawing only: its parent's accessible children skip it.
void markDecorative(QWidget& widget);

// Registers the accessibility interfaces that honour the mark; once per program.
void installAccessibility();

}  // namespace kovrel::ui
