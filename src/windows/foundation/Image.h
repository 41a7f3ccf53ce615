#pragma once
#include <QDialog>
#include <QPixmap>

class QLabel;

// The photo viewer: shows one picture at its own size; drag it by the picture,
// double-click to close.
class Image : public QDialog
{
    Q_OBJECT
public:
    explicit Image(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);

    QLabel *imgSimg;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};
