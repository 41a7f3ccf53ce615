#pragma once
#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;

// The receipt template editor: one template of Report/ edited as HTML, with
// a live preview filled and laid out by the same code that prints receipts.
class TemplateEditor : public QDialog
{
    Q_OBJECT
public:
    // Opens on the template file `templateName` of Report/.
    explicit TemplateEditor(const QString &templateName, QWidget *parent = nullptr);

    // The receipt as the preview shows it: the edited template filled with
    // the variables every receipt knows (shop, date, operator, footers) and
    // the cart's lines; the window's own variables stay as written.
    QString previewDocument() const;
    QString templateName() const;

    QComboBox *cbbKind;          // the template being edited
    QPlainTextEdit *mmoTemplate; // its HTML
    QTextBrowser *txtPreview;    // the filled receipt
    QPushButton *btnSave;
    QPushButton *btnClose;

public slots:
    void cbbKindChange();
    void mmoTemplateChange();
    // False when the file could not be written (a note says so).
    bool btnSaveClick();

protected:
    void done(int result) override;

private:
    void load(const QString &templateName);
    // Offers to save unsaved changes; false when they could not be saved.
    bool keepChanges();
    QString m_loaded; // the template file shown
    QString m_saved;  // its text as in the file
};
