#include "catalogue/catalogue.h"
#include "catalogue/schema.h"
#include "catalogue/sql_text.h"
#include "controls/action_button.h"
#include "controls/cell_display.h"
#include "controls/combo_box.h"
#include "controls/record_grid.h"
#include "controls/value_controls.h"
#include "platform/day_count.h"
#include "platform/errors.h"
#include "platform/form.h"
#include "platform/lang.h"
#include "platform/sql_connection.h"
#include "platform/wide_text.h"
#include "support/backends.h"
#include "support/scripted_desktop.h"
#include "support/temp_project.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

namespace {

const char* const TablesIni =
    "[customers]\n"
    "isdictionary=1\n"
    "-name=TEXT\n"
    "_city=TEXT\n"
    "[orders]\n"
    "*record_count=INTEGER\n"
    "-number=TEXT\n"
    "_date=DATE\n"
    "_ordered=DATETIME\n"
    "_delivery=TIME\n"
    "_paid=BOOLEAN\n"
    "_amount=INTEGER\n"
    "_note=TEXT\n"
    "_price=CURRENCY\n"
    ">id_customers=\n"
    ">id_customers2=\n"
    "%total=[orders].[amount]*2\n"
    "[items]\n"
    "-name=TEXT\n"
    "_qty=INTEGER\n"
    "^id_orders=orders\n";

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A form holding the grid under test and its filter controls, on a real database made from
// the tables above: an SQLite file, or a fresh database on the tests' server.
class GridBase : public ::testing::Test {
public:
    void SetUp() override
    {
        desk = &ScriptedDesktop::install();
        project.write("tables.ini", QByteArray(TablesIni));
        LoadTables(project.file("tables.ini"));
        openTestDatabase(db, backend(), project.file("test.db"), server);
        for (const QString& statement : GetCreateTableScript(project.file("tables.ini"), db.dialect()))
            db.execute(statement);
        db.setObserver([this](const QString& sql) { statements.append(sql); });
        newForm();
    }
    void TearDown() override
    {
        delete form;
        FreeCatalogue();
    }
    virtual Backend backend() const { return Backend::SQLite; }
    bool onServer() const { return db.isServer(); }
    // A statement as SQLite is given it, or as the server is.
    QString sql(const QString& sqlite, const QString& server) const
    {
        return onServer() ? server : sqlite;
    }

    void newForm()
    {
        delete form;
        form = new TForm;
        grid = add<TdbStringGridEx>("grid");
        grid->dbSQLConnection = &db;
        grid->dbGeneralTable = QStringLiteral("orders");
        grid->dbListFields = QStringLiteral("orders.number");
    }

    template <class T>
    T* add(const char* name)
    {
        auto* control = new T(form->client());
        form->addComponent(control, QString::fromLatin1(name));
        return control;
    }

    // Adds a control and names it in the grid's filter list.
    template <class T>
    T* filter(const char* name)
    {
        T* control = add<T>(name);
        if (!grid->dbListControls.isEmpty())
            grid->dbListControls += u',';
        grid->dbListControls += QString::fromLatin1(name);
        return control;
    }

    // The statement that the search ran.
    QString search()
    {
        statements.clear();
        grid->dbExecute();
        return statements.isEmpty() ? QString() : statements.last();
    }

    void insertOrders(int count)
    {
        for (int i = 1; i <= count; ++i)
            db.execute(QStringLiteral("INSERT INTO orders (number, amount) VALUES ('N%1', %1)").arg(i));
    }

    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 1; r < grid->rowCount(); ++r)
            texts.append(grid->cell(c, r));
        return texts;
    }

    ScriptedDesktop* desk = nullptr;
    TempProject project;
    std::unique_ptr<PgTestDatabase> server; // outlives the connection to it
    SqlConnection db;
    QStringList statements;
    TForm* form = nullptr;
    TdbStringGridEx* grid = nullptr;
};

// The search tests run on both back ends.
class GridTest : public GridBase, public ::testing::WithParamInterface<Backend> {
public:
    Backend backend() const override { return GetParam(); }
};

const QString Select = QStringLiteral("SELECT DISTINCT [orders].[number],[orders].id FROM [orders]");

} // namespace

// ---- construction and cells ----

TEST(RecordGrid, StartsWithTitleRowAndOneEmptyCurrentDataRow)
{
    TdbStringGridEx grid(nullptr);
    EXPECT_EQ(grid.colCount(), 5);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.drawingStyle(), TdbStringGridEx::gdsGradient);
    EXPECT_TRUE(grid.dbSortAsc);
    EXPECT_EQ(grid.dbParentTableId, -1);
    EXPECT_FALSE(grid.dbIfUsed);
    EXPECT_TRUE(grid.dbListId.isEmpty());
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid.isSortingEnabled());
    EXPECT_FALSE(grid.horizontalHeader()->sectionsClickable());
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Uniform rows: scrolling needs no per-row sizes.
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.dbItemID(), -1);
}

// The title row: the classic look is flat, the gradient one runs light to dark, both draw
// the titles and a line below; the themed look is the toolkit's own header.
TEST(RecordGrid, TitleRowIsDrawnInEachLook)
{
    struct Case {
        TdbStringGridEx::DrawingStyle style;
        bool shaded;
    };
    for (const Case& c : {Case{TdbStringGridEx::gdsClassic, false}, Case{TdbStringGridEx::gdsGradient, true},
                          Case{TdbStringGridEx::gdsThemed, false}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        TdbStringGridEx grid(nullptr);
        grid.resize(300, 120);
        grid.setDefaultRowHeight(24);
        grid.setDefaultColumnWidth(140);
        grid.setTitle(0, QStringLiteral("WWWWWW"));
        grid.setDrawingStyle(c.style);
        grid.show();
        QApplication::processEvents();
        QWidget* area = grid.horizontalHeader()->viewport();
        const QImage image = area->grab().toImage();
        ASSERT_GE(image.height(), 20);
        const int h = image.height();
        // Sample the empty second column away from its edges.
        const QColor top = image.pixelColor(200, 1);
        const QColor bottom = image.pixelColor(200, h - 3);
        if (c.style == TdbStringGridEx::gdsThemed)
            continue;
        EXPECT_EQ(top.lightness() > bottom.lightness() + 10, c.shaded);
        if (!c.shaded) {
            EXPECT_EQ(top, grid.palette().color(QPalette::Button));
        }
        // A line under the titles and between the cells.
        EXPECT_LT(image.pixelColor(200, h - 1).lightness(), bottom.lightness());
        EXPECT_LT(image.pixelColor(139, h / 2).lightness(), image.pixelColor(200, h / 2).lightness());
        // The title's text is there: dark pixels in the middle of the first cell.
        int dark = 0;
        for (int x = 20; x < 120; ++x)
            dark += image.pixelColor(x, h / 2).lightness() < 100 ? 1 : 0;
        EXPECT_GT(dark, 3);
    }
}

TEST(RecordGrid, SplitsTheGeneralTableAtTheFirstDot)
{
    struct Case {
        const char* general;
        const char* fkTable;
        const char* fkName;
    };
    const Case cases[] = {
        {"orders.id_customers2", "orders", "id_customers2"},
        {"customers", "", ""},
        {"a.b.c", "a", "b.c"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TdbStringGridEx grid(nullptr);
        grid.dbGeneralTable = QString::fromLatin1(c.general);
        EXPECT_EQ(grid.dbGetFKTable(), QString::fromLatin1(c.fkTable)) << c.general;
        EXPECT_EQ(grid.dbGetFKName(), QString::fromLatin1(c.fkName)) << c.general;
    }
}

TEST(RecordGrid, CellsAreCountedWithTheTitleRowAsRowZero)
{
    TdbStringGridEx grid(nullptr);
    grid.setColCount(2);
    grid.setRowCount(3);
    grid.setTitle(0, QStringLiteral("Name"));
    grid.setCell(1, 0, QStringLiteral("City"));
    grid.setCell(0, 1, QStringLiteral("Smith"));
    grid.setCell(1, 2, QStringLiteral("Ōslo \"x\""));
    EXPECT_EQ(grid.gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("City"));
    EXPECT_EQ(grid.gridModel()->index(0, 0).data().toString(), QStringLiteral("Smith"));
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("Ōslo \"x\""));
    EXPECT_EQ(grid.cell(0, 2), QString());
    EXPECT_EQ(grid.cell(5, 9), QString());

    grid.setColCount(1);
    EXPECT_EQ(grid.title(1), QString());
    grid.setColCount(3);
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("Smith"));
    EXPECT_EQ(grid.cell(1, 2), QString());
    grid.setCell(2, 1, QStringLiteral("z"));
    grid.gridModel()->removeColumn(0);
    EXPECT_EQ(grid.colCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral("z"));
    EXPECT_EQ(grid.cell(0, 1), QString());
}

TEST(RecordGrid, ItemIdReadsTheCurrentRowsEntryAndWritingSelectsTheFirstMatch)
{
    TdbStringGridEx grid(nullptr);
    grid.setRowCount(6);
    grid.dbListId = {QStringLiteral("10"), QStringLiteral("x"), QStringLiteral("30"),
                     QStringLiteral("10"), QStringLiteral("5000000000")};
    EXPECT_EQ(grid.dbListId.at(1), QStringLiteral("x"));
    EXPECT_EQ(grid.dbListId.at(4), QStringLiteral("5000000000"));

    grid.setDbItemID(30);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.dbItemID(), 30);
    grid.setDbItemID(10);
    EXPECT_EQ(grid.row(), 1);
    grid.setDbItemID(99); // not in the list: nothing changes
    EXPECT_EQ(grid.row(), 1);
    // Entries that are no 32-bit number read as -1, and -1 finds them.
    grid.setDbItemID(-1);
    EXPECT_EQ(grid.row(), 2);
    grid.setRow(5);
    EXPECT_EQ(grid.dbItemID(), -1);

    grid.dbListId.clear();
    EXPECT_EQ(grid.dbItemID(), -1);
}

TEST(RecordGrid, DefaultSizesApplyToEveryColumnAndRow)
{
    TdbStringGridEx grid(nullptr);
    grid.setDefaultColumnWidth(78);
    grid.setDefaultRowHeight(18);
    grid.setColCount(7);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid.columnWidth(c), 78) << c;
    EXPECT_EQ(grid.defaultRowHeight(), 18);
    grid.ensureView();
    EXPECT_EQ(grid.rowHeight(0), 18);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid.columnWidth(c), 78) << c;
}

// Widths given before the grid is first shown (stored layouts are read at start-up) follow
// their columns as columns come and go, and are the widths the shown grid has.
TEST(RecordGrid, ColumnWidthsSetBeforeTheFirstShowAreKept)
{
    TdbStringGridEx grid(nullptr);
    grid.setDefaultColumnWidth(50);
    grid.setColumnWidth(1, 111);
    grid.setColumnWidth(3, 133);
    grid.setColumnWidth(9, 999); // no such column
    grid.gridModel()->removeColumn(0);
    grid.setColCount(6);
    const QList<int> expected = {111, 50, 133, 50, 50, 50};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid.columnWidth(c), expected[c]) << "before the show, column " << c;
    EXPECT_EQ(grid.columnWidth(9), 0);

    grid.resize(400, 200);
    grid.show();
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid.columnWidth(c), expected[c]) << "shown, column " << c;
    EXPECT_EQ(grid.model(), grid.gridModel());
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    grid.setDefaultColumnWidth(70); // every column again
    EXPECT_EQ(grid.columnWidth(0), 70);
}

// A grid that was never shown answers about its rows as a shown one does: the first data row
// is current from the start and stays so through a refill.
TEST(RecordGrid, NeverShownGridKeepsTheFirstRowCurrentLikeAShownOne)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        TdbStringGridEx grid(nullptr);
        if (shown)
            grid.show();
        grid.setRowCount(6);
        grid.dbClear();
        EXPECT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.row(), 1);
        EXPECT_EQ(grid.dbItemID(), -1);
    }
}

// ---- the search statement ----

TEST_P(GridTest, WorkedExamplesComeOutCharacterForCharacter)
{
    grid->dbListFields = QStringLiteral("orders.number,customers.name,orders.date");
    auto* number = filter<TdbEdit>("edNumber");
    number->dbTable = QStringLiteral("orders");
    number->dbField = QStringLiteral("number");
    number->dbFilter = QStringLiteral("%s%");
    number->setText(QStringLiteral("12"));
    auto* customer = filter<TdbComboBox>("cbCustomer");
    customer->dbForeignKey = QStringLiteral("orders.id_customers");
    customer->dbField = QStringLiteral("name");
    customer->AddRecord(7, QStringLiteral("Smith"));
    customer->setDbItemID(7);
    grid->dbSortField = QStringLiteral("orders.date");
    // A server sorts a DISTINCT result only by selected columns: the sort expression is
    // selected after the id, where the grid does not show it.
    EXPECT_EQ(search(), sql(
        "SELECT DISTINCT [orders].[number],[customers].[name],[orders].[date],[orders].id FROM [orders]"
        " LEFT OUTER JOIN [customers] ON [orders].[id_customers]=[customers].id"
        " WHERE [orders].[number] LIKE '%12%' AND orders.id_customers=7"
        " ORDER BY orders.date ASC",
        "SELECT DISTINCT \"orders\".\"number\",\"customers\".\"name\",\"orders\".\"date\",\"orders\".id,"
        "\"orders\".\"date\" FROM \"orders\""
        " LEFT OUTER JOIN \"customers\" ON \"orders\".\"id_customers\"=\"customers\".id"
        " WHERE \"orders\".\"number\" ILIKE '%12%' ESCAPE '' AND \"orders\".\"id_customers\"=7"
        " ORDER BY \"orders\".\"date\" ASC NULLS FIRST"));

    newForm();
    grid->dbGeneralTable = QStringLiteral("items");
    grid->dbListFields = QStringLiteral("items.name,items.qty");
    grid->dbParentTable = QStringLiteral("orders");
    grid->dbParentTableId = 5;
    EXPECT_EQ(search(), sql(
        "SELECT DISTINCT [items].[name],[items].[qty],[items].id FROM [items] WHERE (items.id_orders=5)",
        "SELECT DISTINCT \"items\".\"name\",\"items\".\"qty\",\"items\".id FROM \"items\""
        " WHERE (\"items\".\"id_orders\"=5)"));
}

TEST_P(GridTest, EachFilterKindWritesItsCondition)
{
    struct Case {
        const char* what;
        std::function<void(GridTest&)> setup;
        QString expected; // as SQLite is given it
        QStringList found; // the first column of the rows found, in any order unless sorted
    };
    auto edit = [](const char* op, const char* text, const char* field = "number") {
        return [=](GridTest& t) {
            auto* e = t.filter<TdbEdit>("edFilter");
            e->dbTable = QStringLiteral("orders");
            e->dbField = QString::fromLatin1(field);
            e->dbFilter = QString::fromLatin1(op);
            e->setText(QString::fromUtf8(text));
        };
    };
    auto picker = [](const char* op, const char* field, bool checked = true,
                     TdbDateTimePicker::Kind kind = TdbDateTimePicker::dtkDate) {
        return [=](GridTest& t) {
            auto* p = t.filter<TdbDateTimePicker>("dtFilter");
            p->dbTable = QStringLiteral("orders");
            p->dbField = QString::fromLatin1(field);
            p->dbFilter = QString::fromLatin1(op);
            p->setKind(kind);
            p->setDateTime(utc(2014, 3, 5, 14, 30));
            p->setChecked(checked);
        };
    };
    auto check = [](Qt::CheckState state) {
        return [=](GridTest& t) {
            auto* c = t.filter<TdbCheckBox>("chkPaid");
            c->dbTable = QStringLiteral("orders");
            c->dbField = QStringLiteral("paid");
            c->setCheckState(state);
        };
    };
    auto calendar = [](const char* field) {
        return [=](GridTest& t) {
            auto* c = t.filter<TdbMonthCalendar>("calFilter");
            c->dbTable = QStringLiteral("orders");
            c->dbField = QString::fromLatin1(field);
            c->dbFilter = QStringLiteral("<=");
            c->setValue(DayCount::fromDate(QDate(2014, 3, 5)));
        };
    };
    auto otherGrid = [](const char* general, qint32 id) {
        return [=](GridTest& t) {
            auto* h = t.filter<TdbStringGridEx>("gridCustomers");
            h->dbGeneralTable = QString::fromLatin1(general);
            h->dbListId = {QString::number(id)};
        };
    };
    const QString day0 = QStringLiteral("'2014-03-05 00:00:00.000'");
    const QString day1 = QStringLiteral("'2014-03-05 23:59:59.999'");
    const Case cases[] = {
        {"edit =", edit("=", "abc"), Select + " WHERE [orders].[number] LIKE 'ABC'",
         {"ABC", "abc"}},
        {"edit %s%", edit("%s%", "b_c"), Select + " WHERE [orders].[number] LIKE '%B_C%'",
         {"xb_cx"}},
        {"edit >", edit(">", "10", "amount"), Select + " WHERE [orders].[amount]>10",
         {"xb_cx"}},
        {"edit >=", edit(">=", "-3", "amount"), Select + " WHERE [orders].[amount]>=-3",
         {"ABC", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"edit <", edit("<", "7", "amount"), Select + " WHERE [orders].[amount]<7",
         {"ABC", "N1", "o'neil", "say \"hi\""}},
        {"edit <=", edit("<=", "0", "amount"), Select + " WHERE [orders].[amount]<=0",
         {"ABC", "N1", "o'neil"}},
        {"edit = on a number column", edit("=", "10", "amount"),
         Select + " WHERE [orders].[amount] LIKE '10'",
         {"abc"}},
        {"edit double quote as typed", edit("=", "say \"hi\""),
         Select + " WHERE [orders].[number] LIKE 'SAY \"HI\"'",
         {"say \"hi\""}},
        {"edit single quote doubled", edit("=", "o'neil"),
         Select + " WHERE [orders].[number] LIKE 'O''NEIL'",
         {"o'neil"}},
        {"memo",
         [](GridTest& t) {
             auto* m = t.filter<TdbMemo>("mmNote");
             m->dbTable = QStringLiteral("orders");
             m->dbField = QStringLiteral("note");
             m->setPlainText(QStringLiteral(" urgent "));
         },
         Select + " WHERE [orders].[note] LIKE ' URGENT '",
         {"abc"}},
        {"counter",
         [](GridTest& t) {
             auto* c = t.filter<TdbEditCount>("ecCount");
             c->dbTable = QStringLiteral("orders");
             c->setText(QStringLiteral("12"));
         },
         Select + " WHERE [orders].record_count = 12",
         {"abc"}},
        {"check box checked", check(Qt::Checked), Select + " WHERE [orders].[paid]=1",
         {"abc", "xb_cx"}},
        {"check box unchecked", check(Qt::Unchecked), Select + " WHERE [orders].[paid]=0",
         {"ABC", "o'neil"}},
        {"check box grayed", check(Qt::PartiallyChecked), Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"combo box without selection",
         [](GridTest& t) {
             auto* c = t.filter<TdbComboBox>("cbCustomer");
             c->dbForeignKey = QStringLiteral("orders.id_customers");
             c->dbField = QStringLiteral("name");
             c->AddRecord(-1, QString());
             c->setCurrentIndex(0);
         },
         Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"combo box with a selection",
         [](GridTest& t) {
             auto* c = t.filter<TdbComboBox>("cbCustomer");
             c->dbForeignKey = QStringLiteral("orders.id_customers");
             c->dbField = QStringLiteral("name");
             c->AddRecord(3, QStringLiteral("Jones"));
             c->setDbItemID(3);
         },
         Select + " LEFT OUTER JOIN [customers] ON [orders].[id_customers]=[customers].id"
                  " WHERE orders.id_customers=3",
         {"abc", "xb_cx"}},
        {"another grid", otherGrid("customers", 3),
         Select + " LEFT OUTER JOIN [customers] ON [orders].[id_customers]=[customers].id"
                  " WHERE [orders].[id_customers]=3",
         {"abc", "xb_cx"}},
        {"another grid on a reference column", otherGrid("orders.id_customers2", 4),
         Select + " WHERE [orders].[id_customers2]=4",
         {"abc"}},
        {"DATE picker", picker(">=", "date"), Select + " WHERE orders.date >= " + day0,
         {"abc", "o'neil", "xb_cx"}},
        {"DATETIME picker =", picker("=", "ordered"),
         Select + " WHERE (orders.ordered > " + day0 + " AND orders.ordered < " + day1 + ")",
         {"abc", "o'neil"}},
        {"DATETIME picker >", picker(">", "ordered"), Select + " WHERE orders.ordered > " + day1,
         {"xb_cx"}},
        {"DATETIME picker >=", picker(">=", "ordered"), Select + " WHERE orders.ordered >= " + day0,
         {"ABC", "abc", "o'neil", "xb_cx"}},
        {"DATETIME picker <", picker("<", "ordered"), Select + " WHERE orders.ordered < " + day0,
         {"say \"hi\""}},
        {"DATETIME picker <=", picker("<=", "ordered"), Select + " WHERE orders.ordered <= " + day1,
         {"ABC", "abc", "o'neil", "say \"hi\""}},
        {"unchecked picker", picker("=", "date", false), Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"time picker", picker("=", "date", true, TdbDateTimePicker::dtkTime), Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"picker on a TIME column", picker("=", "delivery"), Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"calendar on DATE", calendar("date"), Select + " WHERE orders.date <= " + day0,
         {"ABC", "abc", "o'neil"}},
        {"calendar on DATETIME", calendar("ordered"), Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"names that find nothing",
         [](GridTest& t) { t.grid->dbListControls = QStringLiteral("nothing,,alsoNothing"); },
         Select,
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"conditions joined with AND in list order",
         [=](GridTest& t) {
             check(Qt::Checked)(t);
             edit("=", "a")(t);
         },
         Select + " WHERE [orders].[paid]=1 AND [orders].[number] LIKE 'A'",
         {}},
        {"author filter alone",
         [](GridTest& t) { t.grid->dbFilter = QStringLiteral("orders.amount > 1"); },
         Select + " WHERE (orders.amount > 1)",
         {"abc", "say \"hi\"", "xb_cx"}},
        {"author filter after the conditions",
         [=](GridTest& t) {
             check(Qt::Unchecked)(t);
             t.grid->dbFilter = QStringLiteral("orders.amount > 1");
         },
         Select + " WHERE [orders].[paid]=0 AND (orders.amount > 1)",
         {}},
        {"descending order",
         [](GridTest& t) {
             t.grid->dbSortField = QStringLiteral("orders.number");
             t.grid->dbSortAsc = false;
         },
         Select + " ORDER BY orders.number DESC",
         {"xb_cx", "say \"hi\"", "o'neil", "abc", "N1", "ABC"}},
        {"empty values first in ascending order",
         [](GridTest& t) {
             t.grid->dbListFields = QStringLiteral("orders.date");
             t.grid->dbSortField = QStringLiteral("orders.date");
         },
         "SELECT DISTINCT [orders].[date],[orders].id FROM [orders] ORDER BY orders.date ASC",
         {"", "", "3/4/14", "3/5/14", "3/5/14", "3/6/14"}},
        {"empty values last in descending order",
         [](GridTest& t) {
             t.grid->dbListFields = QStringLiteral("orders.date");
             t.grid->dbSortField = QStringLiteral("orders.date");
             t.grid->dbSortAsc = false;
         },
         "SELECT DISTINCT [orders].[date],[orders].id FROM [orders] ORDER BY orders.date DESC",
         {"3/6/14", "3/5/14", "3/5/14", "3/4/14", "", ""}},
        {"calculated field",
         [](GridTest& t) { t.grid->dbListFields = QStringLiteral("orders.number,orders.total"); },
         "SELECT DISTINCT [orders].[number],[orders].[amount]*2 AS 'orders.total',[orders].id"
         " FROM [orders]",
         {"ABC", "N1", "abc", "o'neil", "say \"hi\"", "xb_cx"}},
        {"effective table of a reference column",
         [](GridTest& t) {
             t.grid->dbGeneralTable = QStringLiteral("orders.id_customers2");
             t.grid->dbListFields = QStringLiteral("customers.name");
         },
         "SELECT DISTINCT [customers].[name],[customers].id FROM [customers]",
         {"Jones", "Lee", "Smith"}},
        {"joins with dictionaries moved last",
         [](GridTest& t) {
             t.grid->dbGeneralTable = QStringLiteral("items");
             t.grid->dbListFields = QStringLiteral("items.name,customers.name,orders.number");
         },
         "SELECT DISTINCT [items].[name],[customers].[name],[orders].[number],[items].id FROM [items]"
         " LEFT OUTER JOIN [orders] ON [items].[id_orders]=[orders].id"
         " LEFT OUTER JOIN [customers] ON [orders].[id_customers]=[customers].id",
         {"bolt", "nut"}},
        {"join from the referenced side",
         [](GridTest& t) {
             t.grid->dbGeneralTable = QStringLiteral("customers");
             t.grid->dbListFields = QStringLiteral("customers.name,orders.number");
         },
         "SELECT DISTINCT [customers].[name],[orders].[number],[customers].id FROM [customers]"
         " LEFT OUTER JOIN [orders] ON [customers].id=[orders].[id_customers]",
         {"Jones", "Jones", "Lee", "Smith"}},
        {"filter tables are joined too",
         [](GridTest& t) {
             t.grid->dbGeneralTable = QStringLiteral("items");
             t.grid->dbListFields = QStringLiteral("items.name");
             auto* e = t.filter<TdbEdit>("edNumber");
             e->dbTable = QStringLiteral("orders");
             e->dbField = QStringLiteral("number");
             e->dbFilter = QStringLiteral("=");
             e->setText(QStringLiteral("n1"));
         },
         "SELECT DISTINCT [items].[name],[items].id FROM [items]"
         " LEFT OUTER JOIN [orders] ON [items].[id_orders]=[orders].id"
         " WHERE [orders].[number] LIKE 'N1'",
         {"nut"}},
        {"parent mode ignores the filter controls and adds the author filter",
         [=](GridTest& t) {
             check(Qt::Checked)(t);
             t.grid->dbGeneralTable = QStringLiteral("items");
             t.grid->dbListFields = QStringLiteral("items.name");
             t.grid->dbParentTable = QStringLiteral("orders");
             t.grid->dbParentTableId = 0;
             t.grid->dbFilter = QStringLiteral("items.qty > 1");
         },
         "SELECT DISTINCT [items].[name],[items].id FROM [items]"
         " WHERE (items.id_orders=0) AND (items.qty > 1)",
         {}},
        {"parent that the table does not reference",
         [](GridTest& t) {
             t.grid->dbParentTable = QStringLiteral("items");
             t.grid->dbParentTableId = 2;
             t.grid->dbFilter = QStringLiteral("orders.amount > 1");
         },
         Select + " WHERE (orders.amount > 1)",
         {"abc", "say \"hi\"", "xb_cx"}},
    };
    // Rows that each condition tells apart: letter case, wildcards, quotes, signs, the edges
    // of a day, references and third states.
    db.execute("INSERT INTO customers (id, name) VALUES (1, 'Smith'), (3, 'Jones'), (4, 'Lee')");
    db.execute("INSERT INTO orders (id, number, date, ordered, paid, amount, note, record_count,"
               " id_customers, id_customers2) VALUES"
               " (1, 'abc', '2014-03-05 00:00:00.000', '2014-03-05 10:00:00.000', 1, 10, ' urgent ', 12, 3, 4),"
               " (2, 'ABC', '2014-03-04 00:00:00.000', '2014-03-05 00:00:00.000', 0, -3, 'urgent', 13, 1, NULL),"
               " (3, 'xb_cx', '2014-03-06 00:00:00.000', '2014-03-06 00:00:00.000', 1, 11, NULL, NULL, 3, NULL),"
               " (4, 'say \"hi\"', NULL, '2014-03-04 12:00:00.000', NULL, 5, NULL, NULL, NULL, NULL),"
               " (5, 'o''neil', '2014-03-05 00:00:00.000', '2014-03-05 23:59:59.000', 0, 0, NULL, NULL, NULL, NULL),"
               " (6, 'N1', NULL, NULL, NULL, -4, NULL, NULL, NULL, NULL)");
    db.execute("INSERT INTO items (id, name, qty, id_orders) VALUES (1, 'bolt', 2, 1), (2, 'nut', 1, 6)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newForm();
        c.setup(*this);
        const QString sql = search();
        if (!onServer()) {
            EXPECT_EQ(sql, c.expected);
        }
        QStringList found = grid->dbListId.isEmpty() ? QStringList() : column(0);
        QStringList expected = c.found;
        // Only an ORDER BY fixes the order of the rows; each database has its own otherwise.
        if (grid->dbSortField.isEmpty()) {
            found.sort();
            expected.sort();
        }
        EXPECT_EQ(found, expected) << sql.toStdString();
    }
    EXPECT_TRUE(desk->messages.empty()) << desk->messages.front().text.toStdString();
}

TEST_P(GridTest, DateFiltersKeepOnlyTheWholeDay)
{
    auto* picker = filter<TdbDateTimePicker>("dtFrom");
    picker->dbTable = QStringLiteral("orders");
    picker->dbField = QStringLiteral("ordered");
    picker->dbFilter = QStringLiteral("=");
    picker->setDateTime(utc(2014, 3, 5, 14, 30));
    picker->setChecked(true);
    auto* calendar = filter<TdbMonthCalendar>("calDay");
    calendar->dbTable = QStringLiteral("orders");
    calendar->dbField = QStringLiteral("date");
    calendar->dbFilter = QStringLiteral("=");
    calendar->setValue(DayCount::fromDateTime(utc(2014, 3, 6, 8, 0)));
    db.execute("INSERT INTO orders (number, ordered, date) VALUES "
               "('a', '2014-03-05 10:00:00.000', '2014-03-06 00:00:00.000'),"
               "('b', '2014-03-05 23:59:59.000', '2014-03-06 00:00:00.000'),"
               "('c', '2014-03-05 00:00:00.000', '2014-03-06 00:00:00.000'),"
               "('d', '2014-03-05 12:00:00.000', '2014-03-07 00:00:00.000')");
    grid->dbSortField = QStringLiteral("orders.number");
    search();
    // The lower bound of a DATETIME day is exclusive.
    EXPECT_EQ(column(0), QStringList({"a", "b"}));
    EXPECT_EQ(picker->dbStringDateTime(), QStringLiteral("2014-03-05 00:00:00.000"));
    EXPECT_EQ(calendar->value(), DayCount::fromDate(QDate(2014, 3, 6)));
}

TEST_P(GridTest, ComparisonFilterThatIsNotANumberIsReportedAndEmptied)
{
    for (const char* text : {"1.5", "ten", "$1F", "10 "}) {
        newForm();
        desk->messages.clear();
        auto* edit = filter<TdbEdit>("edAmount");
        edit->dbTable = QStringLiteral("orders");
        edit->dbField = QStringLiteral("amount");
        edit->dbFilter = QStringLiteral(">");
        edit->setText(QString::fromLatin1(text));
        auto* paid = filter<TdbCheckBox>("chkPaid");
        paid->dbTable = QStringLiteral("orders");
        paid->dbField = QStringLiteral("paid");
        paid->setChecked(true);
        SCOPED_TRACE(text);
        EXPECT_EQ(search(), sql(Select + " WHERE [orders].[paid]=1",
                                "SELECT DISTINCT \"orders\".\"number\",\"orders\".id FROM \"orders\""
                                " WHERE \"orders\".\"paid\"=1"));
        ASSERT_EQ(desk->messages.size(), 1u);
        const auto& m = desk->messages.front();
        EXPECT_EQ(m.caption, QStringLiteral("Error"));
        EXPECT_EQ(m.text, u'"' + QString::fromLatin1(text) + QStringLiteral("\" Not a number."));
        EXPECT_EQ(m.icon, DesktopServices::Icon::Information);
        EXPECT_EQ(m.buttons, DesktopServices::Buttons(DesktopServices::Ok));
        EXPECT_TRUE(edit->text().isEmpty());
    }
}

TEST_P(GridTest, TypedQuoteIsFoundAsTyped)
{
    db.execute("INSERT INTO orders (number) VALUES ('say \"hi\"'), ('say hi'), ('say \"hi')");
    auto* edit = filter<TdbEdit>("edNumber");
    edit->dbTable = QStringLiteral("orders");
    edit->dbField = QStringLiteral("number");
    edit->dbFilter = QStringLiteral("=");
    edit->setText(QStringLiteral("say \"hi\""));
    search();
    EXPECT_EQ(column(0), QStringList({"say \"hi\""}));
    edit->dbFilter = QStringLiteral("%s%");
    edit->setText(QStringLiteral("\""));
    grid->dbSortField = QStringLiteral("orders.id");
    search();
    EXPECT_EQ(column(0), QStringList({"say \"hi\"", "say \"hi"}));
}

// A search ignores letter case in every script, on both back ends: accented Latin letters and
// Cyrillic alike.
TEST_P(GridTest, LettersOfEveryScriptMatchInAnyCase)
{
    struct KeptAsTyped {
        KeptAsTyped() { SetLettersKeptAsTyped(true); }
        ~KeptAsTyped() { SetLettersKeptAsTyped(false); }
    } keptAsTyped;
    db.execute("INSERT INTO orders (number) VALUES ('Café'), ('CAFÉ'), ('cafe'), ('Иванова'), ('ИВАНОВ')");
    auto* edit = filter<TdbEdit>("edNumber");
    edit->dbTable = QStringLiteral("orders");
    edit->dbField = QStringLiteral("number");
    edit->dbFilter = QStringLiteral("=");
    grid->dbSortField = QStringLiteral("orders.number");
    grid->dbSortAsc = true;
    edit->setText(QStringLiteral("café"));
    search();
    EXPECT_EQ(column(0), QStringList({"CAFÉ", "Café"}));
    edit->dbFilter = QStringLiteral("%s%");
    edit->setText(QString::fromUtf8("иван"));
    search();
    EXPECT_EQ(column(0), QStringList({"ИВАНОВ", "Иванова"}));
}

// ---- filling ----

TEST_P(GridTest, FillShowsDisplayTextsByColumnTypeAndKeepsTheIds)
{
    // SQLite keeps a text that is no number in a number column; a server refuses it, so there
    // the row holds a number that the calculated column doubles.
    const QString oddAmount = onServer() ? "8" : "'x8'";
    db.execute(
        "INSERT INTO orders (id, number, date, ordered, delivery, paid, amount, note, price) VALUES "
        "(11, 'A-1', '2014-03-05 00:00:00.000', '2014-03-05 14:05:09.000',"
        " '1899-12-30 09:30:00.000', 1, 5, 'МОСКВА', 10.0),"
        "(12, 'A-2', '2014-12-25 00:00:00.000', '2014-12-25 00:00:00.000',"
        " '1899-12-30 18:00:00.000', 0, NULL, 'Café', 2.50),"
        "(13, 'A-3', NULL, 'not a date', NULL, NULL, -7, NULL, NULL),"
        "(14, 'A-4', '', '2014-3-5 7:08', NULL, 2, " + oddAmount + ", '', 1e3)");
    grid->dbListFields = QStringLiteral(
        "orders.number,orders.date,orders.ordered,orders.delivery,orders.paid,orders.note,"
        "orders.total,customers.name,orders.amount,orders.price");
    grid->dbListFieldsNames = QStringLiteral("No.,Date,Ordered,Delivery,Paid,Note,Total,Customer,Amount,Price");
    grid->dbSortField = QStringLiteral("orders.number");
    grid->dbSQL = QStringLiteral("SELECT 1");
    search();

    EXPECT_TRUE(grid->dbIfUsed);
    EXPECT_TRUE(grid->dbSQL.isEmpty());
    ASSERT_EQ(grid->colCount(), 10);
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->title(6), QStringLiteral("Total"));
    EXPECT_EQ(grid->dbListId.toStringList(), QStringList({"11", "12", "13", "14"}));
    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    const QString shortTime = QLocale().timeFormat(QLocale::ShortFormat);
    EXPECT_EQ(column(1), QStringList({"3/5/14", "12/25/14", "", ""}));
    EXPECT_EQ(grid->cell(1, 1), FormatDateTimeText("2014-03-05 00:00:00.000", shortDate));
    EXPECT_EQ(column(2), QStringList({FormatDateTimeText("2014-03-05 14:05:09.000", "c"),
                                      FormatDateTimeText("2014-12-25 00:00:00.000", "c"), "",
                                      FormatDateTimeText("2014-3-5 7:08", "c")}));
    EXPECT_TRUE(grid->cell(2, 1).startsWith(QStringLiteral("3/5/14 2:05:09")));
    EXPECT_EQ(grid->cell(3, 1), FormatDateTimeText("1899-12-30 09:30:00.000", shortTime));
    EXPECT_TRUE(grid->cell(3, 1).startsWith(QStringLiteral("9:30")));
    EXPECT_EQ(column(4), QStringList({"Yes", "No", "", ""}));
    EXPECT_EQ(column(5), QStringList({"Москва", "Café", "", ""}));
    EXPECT_EQ(column(6), QStringList({"10", "", "-14", onServer() ? "16" : "0"}));
    EXPECT_EQ(column(8), QStringList({"5", "", "-7", onServer() ? "8" : "x8"}));
    // A whole number in a number column is shown whole, a fraction without trailing zeros.
    EXPECT_EQ(column(9), QStringList({"10", "2.5", "", "1000"}));
}

TEST_P(GridTest, BooleansFollowTheLanguageTable)
{
    db.execute("INSERT INTO orders (number, paid) VALUES ('a', 1), ('b', 0)");
    grid->dbListFields = QStringLiteral("orders.paid");
    grid->dbSortField = QStringLiteral("orders.number");
    Lang.fillRussian();
    search();
    Lang.fillEnglish();
    EXPECT_EQ(column(0), QStringList({"Да", "Нет"}));
}

TEST_P(GridTest, EmptyResultLeavesOneEmptyRowAndNoIds)
{
    insertOrders(3);
    grid->dbListFieldsNames = QStringLiteral("Number");
    search();
    grid->setRow(3);
    grid->dbFilter = QStringLiteral("orders.amount > 100");
    search();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cell(0, 1), QString());
    EXPECT_EQ(grid->title(0), QStringLiteral("Number"));
    EXPECT_TRUE(grid->dbListId.isEmpty());
    EXPECT_EQ(grid->dbItemID(), -1);
    EXPECT_EQ(grid->row(), 1);
}

TEST_P(GridTest, CurrentRowIsKeptOrMovedToTheLastRow)
{
    insertOrders(40);
    grid->dbSortField = QStringLiteral("orders.amount");
    search();
    ASSERT_EQ(grid->rowCount(), 41);
    grid->setRow(40);
    EXPECT_EQ(grid->dbItemID(), 40);
    grid->dbFilter = QStringLiteral("orders.amount <= 10");
    search();
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->row(), 10);
    grid->setRow(4);
    grid->dbFilter = QStringLiteral("orders.amount > 30");
    search();
    EXPECT_EQ(grid->row(), 4);
    EXPECT_EQ(grid->dbItemID(), 34);
}

TEST_P(GridTest, TitlesFallBackToTheColumnNamesAndMissingOnesAreEmpty)
{
    insertOrders(1);
    grid->dbListFields = QStringLiteral("orders.number,orders.total,orders.amount");
    search();
    EXPECT_EQ(grid->title(0), QStringLiteral("number"));
    EXPECT_EQ(grid->title(1), QStringLiteral("orders.total"));
    grid->dbListFieldsNames = QStringLiteral("Number");
    search();
    EXPECT_EQ(grid->title(0), QStringLiteral("Number"));
    EXPECT_EQ(grid->title(1), QString());
    EXPECT_EQ(grid->title(2), QString());
}

TEST_P(GridTest, DatabaseErrorLeavesTheClearedGrid)
{
    insertOrders(3);
    grid->dbListFieldsNames = QStringLiteral("Number");
    search();
    grid->dbListFields.clear();
    EXPECT_THROW(grid->dbExecute(), DatabaseError);
    EXPECT_EQ(statements.last(), sql("SELECT DISTINCT ,[orders].id FROM [orders]",
                                     "SELECT DISTINCT ,\"orders\".id FROM \"orders\""));
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->title(0), QStringLiteral("Number"));
    EXPECT_TRUE(grid->dbListId.isEmpty());
}

TEST_P(GridTest, ColumnWidthsSurviveARefill)
{
    insertOrders(5);
    grid->dbListFields = QStringLiteral("orders.number,orders.amount");
    search();
    grid->setColumnWidth(1, 133);
    search();
    EXPECT_EQ(grid->columnWidth(1), 133);
}

// ---- author SQL ----

TEST_P(GridTest, AuthorSqlNamesTheGridsTable)
{
    db.execute("INSERT INTO customers (id, name) VALUES (1, 'Smith'), (2, 'Jones')");
    struct Case {
        const char* sql;
        const char* before;
        const char* table;
    };
    const Case cases[] = {
        {"SELECT id, name FROM customers WHERE id=1", "", "customers"},
        {"select *\r\nFROM Customers", "", "Customers"},
        {"SELECT    name   FROM     customers", "", "customers"},
        {"SELECT * FROM [customers]", "", "[customers]"},
        {"select *\tFROM customers", "", ""},
        {"SELECT 1", "", ""},
        {"SELECT id FROM customers", "orders", "orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        grid->dbGeneralTable = QString::fromLatin1(c.before);
        grid->dbSQL = QString::fromLatin1(c.sql);
        grid->dbSQLExecute();
        EXPECT_EQ(grid->dbGeneralTable, QString::fromLatin1(c.table));
        // Run unchanged; a server is given it in its own terms.
        EXPECT_EQ(statements.last(), AuthorSql(db, grid->dbSQL));
        if (!onServer()) {
            EXPECT_EQ(statements.last(), grid->dbSQL);
        }
    }
}

TEST_P(GridTest, AuthorSqlShowsEveryColumnAndRemovesDeleteCol)
{
    db.execute("INSERT INTO customers (id, name, city) VALUES (5, 'Smith', 'Oslo'), (9, 'Jones', NULL)");
    grid->dbSQL = QStringLiteral("SELECT id, name, city FROM customers ORDER BY id");
    grid->dbSQLExecute();
    EXPECT_TRUE(grid->dbIfUsed);
    EXPECT_EQ(grid->colCount(), 3);
    EXPECT_EQ(grid->title(0), QStringLiteral("id"));
    EXPECT_EQ(column(0), QStringList({"5", "9"}));
    EXPECT_EQ(column(2), QStringList({"Oslo", ""}));
    EXPECT_EQ(grid->dbListId.toStringList(), QStringList({"5", "9"}));

    grid->setColumnWidth(1, 150);
    grid->dbListFieldsNames = QStringLiteral("delete_col,Name,City");
    grid->dbSQLExecute();
    ASSERT_EQ(grid->colCount(), 2);
    EXPECT_EQ(grid->title(0), QStringLiteral("Name"));
    EXPECT_EQ(column(0), QStringList({"Smith", "Jones"}));
    EXPECT_EQ(grid->columnWidth(0), 150); // the width moved left with its column
    EXPECT_EQ(grid->dbListId.toStringList(), QStringList({"5", "9"}));
    grid->setRow(2);
    EXPECT_EQ(grid->dbItemID(), 9);

    grid->dbSQL = QStringLiteral("SELECT name, id AS ID, id AS x FROM customers ORDER BY id");
    grid->dbListFieldsNames = QStringLiteral("Name,delete_col,delete_col");
    grid->dbSQLExecute();
    EXPECT_EQ(grid->colCount(), 1);
    EXPECT_EQ(grid->dbListId.toStringList(), QStringList({"5", "9"}));

    // Without a column named id the rows have no ids; without titles the cells stay empty.
    grid->dbSQL = QStringLiteral("SELECT name, city FROM customers");
    grid->dbListFieldsNames = QStringLiteral("Name");
    grid->dbSQLExecute();
    EXPECT_EQ(grid->colCount(), 2);
    EXPECT_EQ(grid->title(1), QString());
    EXPECT_TRUE(grid->dbListId.isEmpty());
    EXPECT_EQ(grid->dbItemID(), -1);

    grid->dbSQL = QStringLiteral("SELECT id, name FROM customers WHERE id > 100");
    grid->dbListFieldsNames.clear();
    grid->dbSQLExecute();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->row(), 1);
    EXPECT_TRUE(grid->dbListId.isEmpty());
}

// Numbers of the author's own query read as SQLite gives them: a stored whole number whole,
// an average as a REAL, a count and a sum of whole numbers whole.
TEST_P(GridTest, AuthorSqlShowsNumbersAsSqliteGivesThem)
{
    db.execute("INSERT INTO orders (id, number, amount, price) VALUES (1, 'a', 2, 10.0), (2, 'b', 4, 2.5)");
    grid->dbSQL = QStringLiteral("SELECT price, (SELECT count(*) FROM orders) AS n, (SELECT sum(amount) FROM orders) AS s,"
                                 " (SELECT avg(amount) FROM orders) AS a FROM orders ORDER BY id");
    grid->dbSQLExecute();
    ASSERT_EQ(grid->colCount(), 4);
    EXPECT_EQ(column(0), QStringList({"10", "2.5"}));
    EXPECT_EQ(column(1), QStringList({"2", "2"}));
    EXPECT_EQ(column(2), QStringList({"6", "6"}));
    EXPECT_EQ(column(3), QStringList({"3.0", "3.0"}));
}

TEST_P(GridTest, FillColumnsNameShowsTheTitlesOfAnEmptyGrid)
{
    insertOrders(3);
    search();
    grid->dbListFieldsNames = QStringLiteral("A,B,C");
    grid->dbFillColumnsName();
    EXPECT_EQ(grid->colCount(), 3);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->title(2), QStringLiteral("C"));
    EXPECT_TRUE(grid->dbListId.isEmpty());
    grid->dbClear();
    EXPECT_EQ(grid->title(2), QStringLiteral("C"));
}

// ---- display conversions ----

TEST(CellDisplay, CompiledDatesWriteWhatTheRegionalFormatWrites)
{
    const QStringList stored = {
        "2014-03-05 00:00:00.000", "2014-03-05 14:05:09.000", "1899-12-30 09:30:00.000",
        "2024-02-29 23:59:59.000", "2001-11-11 12:00:00.000", "0999-01-01 00:00:00.000",
        "2014-03-05", "2014-03-05 07:08", "2014-03-05 07:08:09", "2014-03-05 07:08:09.123",
        "2014-13-05 00:00:00.000", "2014-02-30", "2014-03-05 24:00:00.000", " 2014-03-05",
        "2014-3-5", "14:05", "", "abc", "2014/03/05",
    };
    const QLocale pinned;
    for (const char* name : {"en_US", "en_GB", "ru_RU", "de_DE", "fr_FR", "ja_JP", "ar_EG", "ko_KR", "fa_IR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const std::pair<CellDisplay::Kind, QString> kinds[] = {
            {CellDisplay::Date, QLocale().dateFormat(QLocale::ShortFormat)},
            {CellDisplay::Time, QLocale().timeFormat(QLocale::ShortFormat)},
            {CellDisplay::DateTime, QStringLiteral("c")},
        };
        for (const auto& [kind, pattern] : kinds) {
            const CellDisplay display(kind);
            for (const QString& s : stored)
                EXPECT_EQ(display.display(s), FormatDateTimeText(s, pattern)) << name << " " << s.toStdString();
        }
    }
    QLocale::setDefault(pinned);
    // Under the pinned locale the fast way is taken.
    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    DateTextFormatter dates(shortDate, [&](const QString& s) { return FormatDateTimeText(s, shortDate); });
    EXPECT_TRUE(dates.isCompiled());
}

// A column writes each value it has seen once from memory: many more distinct values than it
// keeps, read twice in different orders and mixed with texts that are no date, must still each
// come out as the regional format writes them.
TEST(CellDisplay, RepeatedDatesComeOutAsTheFirstTime)
{
    QStringList stored;
    const QDate first(1990, 1, 1);
    // 18,000 values: more than the 16,384 slots of the column's memory.
    for (int i = 0; i < 6000; ++i) {
        const QDate day = first.addDays(i * 7);
        stored.append(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"));
        stored.append(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" %1:%2:07.000")
                                                                      .arg(i % 24, 2, 10, QLatin1Char('0'))
                                                                      .arg(i % 60, 2, 10, QLatin1Char('0')));
        stored.append(day.toString(QStringLiteral("yyyy-MM-dd")));
    }
    stored += {"2014-13-05 00:00:00.000", "not a date at all", "2014/03/05", "12345678"};
    const std::pair<CellDisplay::Kind, QString> kinds[] = {
        {CellDisplay::Date, QLocale().dateFormat(QLocale::ShortFormat)},
        {CellDisplay::Time, QLocale().timeFormat(QLocale::ShortFormat)},
        {CellDisplay::DateTime, QStringLiteral("c")},
    };
    for (const auto& [kind, pattern] : kinds) {
        const CellDisplay display(kind);
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype i = 0; i < stored.size(); ++i) {
                const QString& s = stored.at(pass == 0 ? i : stored.size() - 1 - i);
                ASSERT_EQ(display.display(s), FormatDateTimeText(s, pattern)) << pass << " " << s.toStdString();
            }
        }
    }
}

// Integers read as numbers are written as SQLite writes them as text.
TEST(CellDisplay, IntegersAreWrittenAsTheirDecimalText)
{
    const CellDisplay numbers = CellDisplay::forType(QStringLiteral("INTEGER"));
    ASSERT_TRUE(numbers.readsIntegers());
    for (const qint64 value : {qint64(0), qint64(7), qint64(-7), qint64(10), qint64(99), qint64(100), qint64(-100),
                               qint64(4294967295LL), qint64(4294967296LL), qint64(-4294967296LL),
                               qint64(1234567890123456789LL), std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min()}) {
        ByteBuffer out;
        out.append("x", 1); // written after what is there
        numbers.appendInteger(value, out);
        EXPECT_EQ(QByteArray(out.data(), qsizetype(out.size())), "x" + QByteArray::number(value)) << value;
    }
}

TEST(CellDisplay, PlainTextsChangeOnlyWithWideCharacters)
{
    const CellDisplay plain;
    // Stored bytes as they come from the database, invalid UTF-8 included.
    for (const char* text : {"plain", "Caf\xC3\xA9 \xC3\x80\xC3\xB6", "x\xC3\xB7y", "\xD0\x9C\xD0\x9E\xD0\xA1",
                             "", "a\"b", "ABC\xA9", "AB\xC3", "\xC0\x80" "AB", "\xC2\xA0\xC2\xBF"}) {
        ByteBuffer out;
        plain.append(text, int(std::strlen(text)), out);
        EXPECT_EQ(QByteArray(out.data(), qsizetype(out.size())),
                  ToDisplayText(QString::fromUtf8(text)).toUtf8())
            << text;
    }
}

// ---- user operations ----

namespace {

class GridUse : public GridBase {
protected:
    void SetUp() override
    {
        GridBase::SetUp();
        db.execute("INSERT INTO customers (id, name, city) VALUES (1, 'Smith', 'Oslo'), "
                   "(2, 'Smithson', 'Smith'), (3, 'Jones', 'Bergen')");
        grid->dbGeneralTable = QStringLiteral("customers");
        grid->dbListFields = QStringLiteral("customers.name,customers.city");
        grid->dbListFieldsNames = QStringLiteral("Name,City");
        grid->dbSortField = QStringLiteral("customers.id");
        search();
        form->resize(500, 300);
        grid->setGeometry(0, 0, 400, 200);
    }

    QPoint cellCentre(int c, int r) const
    {
        return grid->visualRect(grid->model()->index(r - 1, c)).center();
    }

    void ctrlPress(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button,
                          Qt::ControlModifier);
        QApplication::sendEvent(target, &press);
    }
};

} // namespace

TEST_F(GridUse, CopyTextsAreExact)
{
    grid->setRow(1);
    grid->copyRow();
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name: Smith\r\nCity: Oslo"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name\tCity\r\nSmith\tOslo\r\nSmithson\tSmith\r\n"
                                              "Jones\tBergen\r\n"));
    grid->setRow(3);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name: Jones\r\nCity: Bergen"));

    grid->dbClear();
    grid->copyRow();
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name: \r\nCity: "));
    grid->copyAll();
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name\tCity\r\n\t\r\n"));
}

TEST_F(GridUse, CtrlPressCopiesTheCellUnderThePointer)
{
    form->show();
    ctrlPress(grid->viewport(), cellCentre(1, 2));
    EXPECT_EQ(desk->clipboard, QStringLiteral("Smith"));
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1); // Ctrl does not unselect
    ctrlPress(grid->viewport(), QPoint(390, 190));
    EXPECT_EQ(desk->clipboard, QString());
    ctrlPress(grid->horizontalHeader()->viewport(), QPoint(5, 5));
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name"));
}

TEST_F(GridUse, ShowRecordClicksTheButtonsThatNameTheGrid)
{
    auto button = [this](const char* name, TActionDbType type, const char* result) {
        auto* b = add<TdbButton>(name);
        b->dbActionType = type;
        b->dbResultControl = QString::fromLatin1(result);
        return b;
    };
    QStringList clicked;
    for (auto* b : {button("bShow1", adbShowRecord, "grid"), button("bShow2", adbShowRecord, "GRID"),
                    button("bDelete", adbDelete, "grid"), button("bShow3", adbShowRecord, "grid")})
        QObject::connect(b, &QPushButton::clicked, [&clicked, b] { clicked.append(b->objectName()); });

    grid->showRecord();
    EXPECT_EQ(clicked, QStringList({"bShow1", "bShow3"}));
    clicked.clear();
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 1));
    EXPECT_EQ(clicked, QStringList({"bShow1", "bShow3", "bShow1", "bShow3"}));
}

TEST_F(GridUse, MenuOffersShowCopyAndFind)
{
    QStringList items;
    for (QAction* a : grid->gridMenu()->actions())
        items.append(a->objectName() + u'|' + a->text() + u'|' + a->shortcut().toString());
    EXPECT_EQ(items, QStringList({"mniShowRecord|Show record|", "mniSep22||", "mniCopy|Copy|Ctrl+C",
                                  "mniCopyAll|Copy all|Ctrl+Shift+C", "mniSep23||", "mniFind|Find|"}));
    QAction* showRecord = grid->gridMenu()->findChild<QAction*>(QStringLiteral("mniShowRecord"));
    ASSERT_TRUE(showRecord);
    EXPECT_EQ(grid->gridMenu()->defaultAction(), showRecord);
    EXPECT_TRUE(showRecord->font().bold());
    grid->setRow(2);
    grid->gridMenu()->findChild<QAction*>(QStringLiteral("mniCopy"))->trigger();
    EXPECT_EQ(desk->clipboard, QStringLiteral("Name: Smithson\r\nCity: Smith"));
}

TEST_F(GridUse, FindWalksTheCellsDownwardAndWraps)
{
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    TGridFindDialog* dialog = grid->findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(grid->findPosition(), QPoint(-1, 1));

    dialog->setFindText(QStringLiteral("smith"));
    // Two matches in one row, then nothing more down to the last cell, then from the top.
    const std::pair<QPoint, QPoint> steps[] = {{{0, 1}, {0, 1}}, {{0, 2}, {0, 2}},
                                               {{1, 2}, {1, 2}}, {{-1, 1}, {1, 2}},
                                               {{0, 1}, {0, 1}}};
    QStringList said;
    for (const auto& [position, current] : steps) {
        dialog->findNextButton()->click();
        EXPECT_EQ(grid->findPosition(), position);
        EXPECT_EQ(QPoint(grid->col(), grid->row()), current);
        said.append(desk->texts().join(u'|'));
    }
    // Only the request that found nothing more says so; the grid keeps its last match.
    EXPECT_EQ(said, QStringList({"", "", "", "Cannot find \"smith\".", "Cannot find \"smith\"."}));
    ASSERT_EQ(desk->messages.size(), 1u);
    EXPECT_EQ(desk->messages[0].caption, "Information");
    EXPECT_TRUE(grid->isFindMode());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);

    dialog->setMatchCase(true);
    dialog->findNextButton()->click();
    EXPECT_EQ(QPoint(grid->col(), grid->row()), QPoint(0, 1)); // "smith" in no cell
    EXPECT_EQ(grid->findPosition(), QPoint(-1, 1));
    EXPECT_EQ(desk->messages.size(), 2u);
    EXPECT_TRUE(grid->findNext(QStringLiteral("Smith"), true));
    EXPECT_EQ(grid->findPosition(), QPoint(0, 1));

    // A match in the last cell starts the next request from the top.
    EXPECT_TRUE(grid->findNext(QStringLiteral("bergen"), false));
    EXPECT_EQ(QPoint(grid->col(), grid->row()), QPoint(1, 3));
    EXPECT_EQ(grid->findPosition(), QPoint(-1, 1));
    EXPECT_TRUE(grid->findNext(QStringLiteral("o"), false));
    EXPECT_EQ(grid->findPosition(), QPoint(1, 1));

    dialog->close();
    EXPECT_FALSE(grid->isFindMode());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->findPosition(), QPoint(-1, 1));
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
}

TEST_F(GridUse, MenuAndFindDialogSpeakTheUsersLanguage)
{
    Lang.fillRussian();
    TdbStringGridEx russian(form->client());
    QStringList items;
    for (QAction* a : russian.gridMenu()->actions())
        items.append(a->text());
    russian.openFind();
    TGridFindDialog* dialog = russian.findDialog();
    ASSERT_NE(dialog, nullptr);
    const QStringList dialogTexts = {dialog->windowTitle(), dialog->matchCaseBox()->text(),
                                     dialog->findNextButton()->text()};
    dialog->setFindText(QStringLiteral("нет"));
    dialog->findNextButton()->click();
    Lang.fillEnglish();

    EXPECT_EQ(items, QStringList({"Показать запись", "", "Копировать", "Копировать всё", "",
                                  "Найти"}));
    EXPECT_EQ(dialogTexts, QStringList({"Найти", "С учётом &регистра", "Найти &далее"}));
    ASSERT_EQ(desk->messages.size(), 1u);
    EXPECT_EQ(desk->messages[0].text, "Не удалось найти «нет».");
    EXPECT_EQ(desk->messages[0].caption, "Информация");
}

TEST_F(GridUse, FindComparesByRegionalLowerCase)
{
    db.execute("INSERT INTO customers (id, name, city) VALUES (4, 'ÉCOLE', 'МОСКВА')");
    search();
    EXPECT_TRUE(grid->findNext(QStringLiteral("москва"), false));
    EXPECT_EQ(QPoint(grid->col(), grid->row()), QPoint(1, 4));
    EXPECT_TRUE(grid->findNext(QStringLiteral("éco"), false));
    EXPECT_EQ(grid->findPosition(), QPoint(0, 4));
    EXPECT_FALSE(grid->findNext(QStringLiteral("nowhere"), false));
    EXPECT_EQ(grid->findPosition(), QPoint(-1, 1));
}

VARNEL_ON_BOTH_BACKENDS(GridTest);
