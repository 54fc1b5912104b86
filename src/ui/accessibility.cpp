#include "accessibility.h"

#include <QAccessibleWidget>
#include <QGroupBox>

namespace kovrel::ui {

namespace {

constexpr char kDecorative[] = "kovrelDecorative";

bool isDecorative(const QObject* object)
{
    return object->property(kDecorative).toBool();
}

// A group box whose accessible children are its controls without the
// separators between them (which would otherwise be announced by the group
// box's title, as if each were a control of its own).
class GroupWithoutDecorations : public QAccessibleWidget {
public:
    explicit GroupWithoutDecorations(QGroupBox* box) : QAccessibleWidget(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && accessibleName().isEmpty())
            return box()->title().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index])
                                                  : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(children().indexOf(child->object())) : -1;
    }

private:
    QGroupBox* box() const { return static_cast<QGroupBox*>(widget()); }
    QString accessibleName() const { return widget()->accessibleName(); }

    QList<QObject*> children() const
    {
        QList<QObject*> shown;
        for (QObject* object : widget()->children()) {
            const auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !isDecorative(child))
                shown.append(object);
        }
        return shown;
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className != QLatin1String("QGroupBox"))
        return nullptr;
    auto* box = qobject_cast<QGroupBox*>(object);
    if (!box)
        return nullptr;
    for (const QObject* child : box->children())
        if (isDecorative(child))
            return new GroupWithoutDecorations(box);
    return nullptr;
}

}  // namespace

void markDecorative(QWidget& widget)
{
    widget.setProperty(kDecorative, true);
    // Setting up a window already made (and cached) its parent's interface,
    // from before the mark: it is made anew on the next query.
    if (QWidget* parent = widget.parentWidget()) {
        if (QAccessibleInterface* stale = QAccessible::queryAccessibleInterface(parent))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(stale));
    }
}

void installAccessibility()
{
    QAccessible::installFactory(accessibleFor);
}

}  // namespace kovrel::ui
