// A column of the list grid: its title, the field of the select it shows and
// what its footer holds. DataGrid::Column to the list windows.
#pragma once
#include <QString>

struct GridColumn
{
    enum Footer { None, Text, Count, Sum };

    QString title;
    QString field;            // column of the select, compared without case
    Footer footer = None;
    QString footerText = {};  // for Text
    int decimals = -1;        // for numbers shown: -1 the shortest decimal text
};
