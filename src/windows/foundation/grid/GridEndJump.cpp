// A jump to the end of a lazy load asked for before the end is known (see
// GridEndJump.h).
#include "GridEndJump.h"

#include "DataGrid.h"
#include "GridModel.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

GridEndJump::GridEndJump(DataGrid *grid, const GridModel *model) : QObject(grid), m_grid(grid), m_model(model)
{
    QTableView *view = grid->view();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this, &GridEndJump::scrollAction);
}

void GridEndJump::watch(QTableView *view)
{
    view->viewport()->installEventFilter(this);
}

bool GridEndJump::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+End goes to the last row known; the rest follows with the end.
    // Any other key, click or wheel in the rows means the operator went on
    // from there.
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier))
            m_asked = !m_model->endKnown();
        else if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt
                 && key->key() != Qt::Key_Meta)
            m_asked = false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_asked = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void GridEndJump::scrollAction(int action)
{
    // The handle dragged (or sent) to the end of the bar asks for the end;
    // any other move of the bar drops it.
    const QScrollBar *bar = m_grid->view()->verticalScrollBar();
    const bool toEnd = (action == QAbstractSlider::SliderToMaximum
                        || (action == QAbstractSlider::SliderMove && bar->isSliderDown()))
                       && bar->sliderPosition() >= bar->maximum();
    m_asked = toEnd && !m_model->endKnown();
}

void GridEndJump::goIfAsked()
{
    if (!m_asked || !m_model->endKnown())
        return;
    m_asked = false;
    const int rows = m_grid->rowCount();
    if (rows == 0)
        return;
    m_grid->setCurrentRow(rows - 1);
    m_grid->view()->scrollToBottom();
}
