#pragma once

class QLineEdit;
class QWidget;

// The amount box of the cash book and of rewards and punishments: it must
// hold a whole number of yuan above 0. An empty box only takes the focus; a
// text that is no whole number (12.5 too) is refused with "金额输入错误!"; 0
// is cleared without a word; an amount beyond the range of amounts is refused
// with its note. True when the amount may be recorded.
bool acceptWholeAmount(QWidget *window, QLineEdit *box);
