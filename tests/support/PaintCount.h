#pragma once
// Counts the paints a widget gets: whether the windows painted in a wait.

#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};
