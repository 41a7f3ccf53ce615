/*
 * Shared helpers for product windows: MakeTree builds a QTreeWidget from category rows linked by
 * ID and ParentID, and loadTree feeds it from ProductType. CnPYIndex turns a text into pinyin
 * initials using GB2312 code ranges, and textOf formats a field for display. ProductFilter ties a
 * tree, a DataGrid and an optional filter box together. A category click stores the base select
 * and its parameters in m_typeSql and m_typeParams, and reload appends the pinyin prefix condition
 * and loads the grid. Clearing the box in categoryClick fires textChanged, which reruns the list
 * through filterChange.
 */
#include "ProductCategories.h"

#include "foundation/grid/DataGrid.h"
#include "foundation/Database.h"
#include "foundation/Decimal.h"
#include "foundation/Dialogs.h"
#include "foundation/FunctionLibrary.h"
#include "foundation/InputFilters.h"
#include "foundation/TextCodec.h"
#include "foundation/Widgets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QTreeWidget>

namespace ProductCategories {

namespace {

// GB2312 area-position codes ((first byte - 0xA0) * 100 + (second - 0xA0)) of
// the first-level characters, which GB2312 orders by pinyin: the range of each
// initial, A to Z. I, U and V begin no reading and match nothing.
struct Range
{
    int low;
    int high;
};
// Indexed by letter offset from 'A'; entries whose low exceeds high ({9999, 0}) can contain no
// code, so those letters are never produced.
const Range ChinaCode[26] = {
    {1601, 1636}, {1637, 1832}, {1833, 2077}, {2078, 2273}, {2274, 2301}, {2302, 2432}, {2433, 2593},
    {2594, 2786}, {9999, 0},    {2787, 3105}, {3106, 3211}, {3212, 3471}, {3472, 3634}, {3635, 3722},
    {3723, 3729}, {3730, 3857}, {3858, 4026}, {4027, 4085}, {4086, 4389}, {4390, 4557}, {9999, 0},
    {9999, 0},    {4558, 4683}, {4684, 4924}, {4925, 5248}, {5249, 5589},
};

} // namespace

QString rootName()
{
    return QStringLiteral("全部类别");
}

void MakeTree(const QList<QVariantMap> &rows, QTreeWidget *tree, const QString &captionField)
{
    // Painting is held off while the tree is rebuilt node by node.
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Nodes are keyed by ID as text, and ParentID is looked up as text too; a parent not placed
    // yet gives nullptr, so that row becomes top-level.
    QMap<QString, QTreeWidgetItem *> placed;
    for (const QVariantMap &row : rows) {
        const QString caption = row.value(captionField).toString();
        QTreeWidgetItem *parent = nullptr;
        // A ParentID of 0, or one that does not convert to a number, makes a top-level node.
        if (row.value(QStringLiteral("ParentID")).toInt() != 0)
            parent = placed.value(row.value(QStringLiteral("ParentID")).toString());
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, caption);
        placed.insert(row.value(QStringLiteral("ID")).toString(), node);
    }
    tree->setUpdatesEnabled(true);
}

bool loadTree(QTreeWidget *tree)
{
    QList<QVariantMap> rows;
    try {
        // Ordering by ParentID puts the top-level rows (ParentID 0) first.
        rows = Db::rows(QStringLiteral("SELECT * FROM ProductType ORDER BY ParentID, ID"));
    } catch (const Db::Error &error) {
        tree->clear();
        Dialogs::note(tree->window(), error.readFailure());
        return false;
    }
    MakeTree(rows, tree);
    tree->expandAll();
    tree->setFocus();
    return true;
}

QString CnPYIndex(const QString &text)
{
    QString result;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        // Each code point is converted on its own, so the bytes tested are those of that one
        // character.
        const char32_t one[1] = {char32_t(cp)};
        const QString character = QString::fromUcs4(one, 1);
        const QByteArray bytes = TextCodec::toGbk(character);
        const uchar first = bytes.size() > 0 ? uchar(bytes.at(0)) : 0;
        const uchar second = bytes.size() > 1 ? uchar(bytes.at(1)) : 0;
        // Bytes B0 A1 give (0x10) * 100 + 1 = 1601, inside the first range, so 'A' is appended; a
        // double-byte code in no range appends nothing, and a character failing this byte test
        // (ASCII among them) is kept unchanged.
        if (first >= 0xA0 && second >= 0xA0) {
            const int code = (first - 0xA0) * 100 + (second - 0xA0);
            for (int letter = 0; letter < 26; ++letter) {
                if (ChinaCode[letter].low <= code && code <= ChinaCode[letter].high) {
                    result += QChar(u'A' + letter);
                    break;
                }
            }
        } else {
            result += character;
        }
    }
    return result;
}

QString textOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Only these numeric types go through Decimal::text; anything else uses its own string form.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return Decimal::text(value.toDouble());
    return value.toString();
}

ProductFilter::ProductFilter(QTreeWidget *tree, DataGrid *grid, QLineEdit *filterBox, QObject *parent)
    : QObject(parent), m_tree(tree), m_grid(grid), m_filterBox(filterBox)
{
    connect(m_tree, &QTreeWidget::itemClicked, this, &ProductFilter::categoryClick);
    if (m_filterBox) {
        // Typed text becomes capitals, the form CnPYIndex gives the stored initials.
        m_filterBox->setMaxLength(Widgets::SearchTextLength);
        FunctionLibrary::attachTypedForm(m_filterBox, FunctionLibrary::UpperCase);
        m_filterBox->installEventFilter(this);
        connect(m_filterBox, &QLineEdit::textChanged, this, &ProductFilter::filterChange);
    }
}

bool ProductFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed here, so the dialog never sees it and the grid takes the focus
        // instead.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_grid->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ProductFilter::load()
{
    loadTree(m_tree);
    // The first top-level node becomes current, because categoryClick reads currentItem; an empty
    // tree leaves no current item, and nothing is listed.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    categoryClick();
}

void ProductFilter::reload(DataGrid::Telling telling)
{
    QString sql = m_typeSql;
    QVariantList params = m_typeParams;
    const QString text = m_filterBox ? m_filterBox->text() : QString();
    if (!text.isEmpty()) {
        // The base select has a WHERE only for a category other than the root: category X with
        // text "KK" gives "... where ProType=? and PinyinCode like ? escape '\'" and the
        // parameters X and likeText("KK") followed by "%".
        sql += m_proType == rootName() ? QStringLiteral(" where") : QStringLiteral(" and");
        sql += QStringLiteral(" PinyinCode like ? escape '\\'");
        params << Db::likeText(text) + QLatin1Char('%');
    }
    m_grid->loadOrTell(sql, params, telling);
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

void ProductFilter::categoryClick()
{
    const QTreeWidgetItem *node = m_tree->currentItem();
    if (!node)
        return;
    // The category is matched by its caption, not its ID.
    m_proType = node->text(0);
    m_typeSql = QStringLiteral("select %1 from ProductInfo").arg(m_fields);
    m_typeParams.clear();
    if (m_proType != rootName()) {
        m_typeSql += QStringLiteral(" where ProType=?");
        m_typeParams << m_proType;
    }
    if (!m_filterBox) {
        reload();
        return;
    }
    if (m_filterBox->text().isEmpty())
        reload();
    else
        m_filterBox->clear(); // reruns the list
    m_filterBox->setFocus();
}

void ProductFilter::filterChange()
{
    // The list is run again at each key typed: a list that cannot be read
    // is said once, not at every key.
    if (!m_typeSql.isEmpty())
        reload(DataGrid::Telling::NewReason);
}

} // namespace ProductCategories
