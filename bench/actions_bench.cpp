// Record operations: filling dictionaries against the raw time of their queries, and loading
// and saving a record bound to 30 controls. --ratios runs each operation in turns with its
// floor on raw sqlite3 and prints the ratios.
#include "actions/record_actions.h"
#include "controls/action_button.h"
#include "controls/combo_box.h"
#include "controls/value_controls.h"
#include "platform/desktop_services.h"
#include "platform/form.h"
#include "platform/project_folder.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sqlite3.h>

namespace {
// Dictionary names end in letters: trailing digits of a reference column name a second
// reference to the same table.
QByteArray dictName(int d)
{
    return "dict" + QByteArray(1, char('a' + d));
}

constexpr int Dictionaries = 20;
constexpr int RowsPerDictionary = 10000;
constexpr int BoundControls = 30;

struct Project {
    QTemporaryDir dir;
    std::unique_ptr<TfrmMainVarnel> main;

    Project()
    {
        setExeFolder(dir.path());
        QByteArray tables, forms = "<main><frmMain>";
        for (int d = 0; d < Dictionaries; ++d) {
            tables += "[" + dictName(d) + "]\nisdictionary=1\n-name=TEXT\n";
            forms += "<TdbComboBox Name=\"cb" + QByteArray::number(d) + "\" dbForeignKey=\"rec.id_"
                     + dictName(d) + "\" dbField=\"name\" dbSort=\"True\"/>";
        }
        tables += "[rec]\n";
        QByteArray list;
        forms += "</frmMain><frmRec>";
        for (int c = 0; c < BoundControls; ++c) {
            const QByteArray f = "f" + QByteArray::number(c);
            tables += "_" + f + "=TEXT\n";
            forms += "<TdbEdit Name=\"ed" + f + "\" dbTable=\"rec\" dbField=\"" + f + "\"/>";
            list += (c ? "," : "") + QByteArray("ed") + f;
        }
        forms += "<TdbButton Name=\"bSave\" dbActionType=\"adbSaveRecord\" dbGeneralTable=\"rec\" dbListControls=\""
                 + list + "\"/></frmRec></main>";
        QFile t(dir.filePath("tables.ini"));
        t.open(QIODevice::WriteOnly);
        t.write(tables);
        t.close();
        QFile x(dir.filePath("forms.xml"));
        x.open(QIODevice::WriteOnly);
        x.write(forms);
        x.close();

        main = std::make_unique<TfrmMainVarnel>();
        main->FormShow();
        SqlConnection& db = main->connection();
        db.execute("BEGIN");
        for (int d = 0; d < Dictionaries; ++d)
            db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
                       + QString::number(RowsPerDictionary) + ") INSERT INTO " + dictName(d)
                       + " (name) SELECT 'name ' || abs(random() % 100000) FROM n");
        // Two records, so that loading them in turns changes every text as opening another
        // record does.
        QString values, others;
        for (int c = 0; c < BoundControls; ++c) {
            values += (c ? ",'" : "'") + QString("value %1'").arg(c);
            others += (c ? ",'" : "'") + QString("another value %1'").arg(c);
        }
        db.execute("INSERT INTO rec VALUES (1," + values + ")");
        db.execute("INSERT INTO rec VALUES (2," + others + ")");
        db.execute("COMMIT");
        TForm::setModalHook([](TForm* f) { f->closeForm(); });
    }
    ~Project()
    {
        TForm::setModalHook(nullptr);
        main.reset();
        setExeFolder(QString());
    }
};

Project& project()
{
    static Project p;
    return p;
}
} // namespace

static void BM_DictionaryQueriesRaw(benchmark::State& state)
{
    SqlConnection& db = project().main->connection();
    for (auto _ : state) {
        for (int d = 0; d < Dictionaries; ++d) {
            const QString t = QString::fromLatin1(dictName(d));
            SqlStatement s = db.prepare("SELECT id, [" + t + "].[name] FROM [" + t + "] ORDER BY [" + t
                                        + "].[name]");
            while (s.step()) {
                benchmark::DoNotOptimize(s.integer(0));
                benchmark::DoNotOptimize(s.text(1));
            }
        }
    }
}

static void BM_FillDictionaries(benchmark::State& state)
{
    for (auto _ : state)
        project().main->FillDictionaries(QString());
}

static void BM_LoadRecordInto30Controls(benchmark::State& state)
{
    TdbButton show(nullptr);
    show.dbFormName = "frmRec";
    show.dbGeneralTable = "rec";
    int turn = 0;
    for (auto _ : state)
        project().main->FillForm(1 + turn++ % 2, &show);
}

// A save as the user makes it: the record is opened, one field is changed, and the save
// writes the change through to the disk. An unchanged row would write nothing at all: SQLite
// leaves a page alone when an UPDATE gives it the bytes it already holds.
struct RecordEdit {
    TdbButton show{nullptr};
    TForm* form = nullptr;
    TdbButton* save = nullptr;
    TdbEdit* changed = nullptr;
    int turn = 0;

    RecordEdit()
    {
        project(); // made on first use; run alone, a benchmark here is that first use
        show.dbFormName = "frmRec";
        show.dbGeneralTable = "rec";
        form = Forms::find("frmRec");
        save = qobject_cast<TdbButton*>(form->findComponent("bSave"));
        changed = qobject_cast<TdbEdit*>(form->findComponent("edf0"));
    }
    // Opens the record and changes the first field; the next turn changes it back.
    void open(bool change = true)
    {
        project().main->FillForm(1, &show);
        if (change)
            changed->setText(QStringLiteral("value 0, turn %1").arg(++turn % 2));
    }
    void saveIt() { project().main->actions().saveRecord(save); }
};

static void BM_SaveRecordFrom30Controls(benchmark::State& state)
{
    RecordEdit edit;
    for (auto _ : state) {
        state.PauseTiming();
        edit.open();
        state.ResumeTiming();
        edit.saveIt();
    }
}

BENCHMARK(BM_DictionaryQueriesRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDictionaries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecordInto30Controls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecordFrom30Controls)->Unit(benchmark::kMicrosecond);

namespace {

// Time spent on this thread: the machine may be busy with other work, which wall time would
// count. A save waits for the disk, which only wall time sees.
double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The statements an operation runs, as the connection reports them.
QStringList statementsOf(const std::function<void()>& operation)
{
    SqlConnection& db = project().main->connection();
    QStringList statements;
    db.setObserver([&statements](const QString& sql) { statements.append(sql); });
    operation();
    db.setObserver(nullptr);
    return statements;
}

// Steps the statement to its end, every value read as text; the texts are handed to keep.
void stepRaw(sqlite3* db, const QString& sql, const std::function<void(int, const char*, int)>& keep)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            keep(c, reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                 sqlite3_column_bytes(statement, c));
    sqlite3_finalize(statement);
}

// No target was ever set for these; the targets printed are guard rails a little above what
// was measured when the ratios were first taken (the load's again once both sides loaded two
// records in turns and the loader had been made lighter), so that drift shows.
// The operation and its floor in turns, each repeated inner times per turn; the best turn of
// each counts. setUp, when given, runs untimed before each operation (not before the floor).
// Prints the line tools/run-benchmarks.sh gathers.
void compare(const char* what, const char* floorName, const char* target, int inner, bool wall,
             const std::function<void()>& operation, const std::function<void(int)>& floor,
             const std::function<void()>& setUp = {})
{
    auto clock = wall ? wallMilliseconds : cpuMilliseconds;
    double bestOperation = 1e12;
    double bestFloor = 1e12;
    for (int turn = 0; turn < 7; ++turn) {
        double start = clock();
        for (int i = 0; i < inner; ++i)
            floor(i);
        bestFloor = std::min(bestFloor, (clock() - start) / inner);
        double spent = 0;
        start = clock();
        for (int i = 0; i < inner; ++i) {
            if (setUp) {
                setUp();
                start = clock();
            }
            operation();
            if (setUp)
                spent += clock() - start;
        }
        if (!setUp)
            spent = clock() - start;
        bestOperation = std::min(bestOperation, spent / inner);
    }
    std::printf("RATIO|%s|%s|%.3f|%.3f|%.2f|%s\n", what, floorName, bestOperation, bestFloor,
                bestOperation / bestFloor, target);
    std::fflush(stdout);
}

void printRatios()
{
    TfrmMainVarnel& main = *project().main;
    SqlConnection& db = main.connection();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(raw, 5000);

    // Dictionaries: the same statements, each row's id and text kept as the boxes keep them.
    const QStringList dictionaries = statementsOf([&main] { main.FillDictionaries(QString()); });
    compare("fill every dictionary, 20 x 10,000 rows",
            "raw sqlite3 stepping the same SELECTs, ids and texts kept", "1.00", 3, false,
            [&main] { main.FillDictionaries(QString()); },
            [&](int) {
                QList<qint32> ids;
                QList<QString> texts;
                for (const QString& sql : dictionaries)
                    stepRaw(raw, sql, [&](int c, const char* text, int length) {
                        if (c == 0)
                            ids.append(std::atoi(text));
                        else
                            texts.append(QString::fromUtf8(text, length));
                    });
            });

    // Loading: the same SELECT, its texts put into 30 line edits of a window that is shown
    // modally and closed at once, as the engine's form is here. Both load the two records in
    // turns.
    TdbButton show(nullptr);
    show.dbFormName = "frmRec";
    show.dbGeneralTable = "rec";
    const QStringList load[2] = {statementsOf([&] { main.FillForm(1, &show); }),
                                 statementsOf([&] { main.FillForm(2, &show); })};
    int turn = 0;
    QWidget window;
    window.resize(400, 300);
    std::vector<QLineEdit*> edits;
    for (int c = 0; c < BoundControls; ++c)
        edits.push_back(new QLineEdit(&window));
    compare("load a record into 30 controls",
            "raw sqlite3 SELECT, texts into 30 QLineEdits of a modal window", "1.60", 100, false,
            [&] { main.FillForm(1 + turn++ % 2, &show); },
            [&](int i) {
                for (const QString& sql : load[i % 2])
                    stepRaw(raw, sql, [&](int c, const char* text, int length) {
                        if (c < BoundControls)
                            edits[size_t(c)]->setText(QString::fromUtf8(text, length));
                    });
                QEventLoop loop;
                window.setWindowModality(Qt::ApplicationModal);
                window.show();
                QTimer::singleShot(0, &window, [&window] { window.hide(); });
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
                loop.exec();
                window.setWindowModality(Qt::NonModal);
            });

    // Saving: the record opened and one field changed (untimed), then saved; the floor runs
    // the same statements in one transaction, changing the field back and forth as the saves
    // do, so that both write through to the disk every time.
    RecordEdit edit;
    QStringList saving[2];
    for (QStringList& statements : saving) {
        edit.open();
        statements = statementsOf([&edit] { edit.saveIt(); });
    }
    auto floorSave = [&](int i) {
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const QString& sql : saving[i % 2])
            stepRaw(raw, sql, [](int, const char*, int) {});
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    };
    compare("save a record from 30 controls", "raw sqlite3 running the same statements in a transaction",
            "3.00", 20, true, [&edit] { edit.saveIt(); }, floorSave, [&edit] { edit.open(); });
    // Saved as opened: SQLite has nothing to write, and what the engine adds to the statements
    // shows undiluted by the disk's waits.
    edit.open(false);
    const QStringList unchanged = statementsOf([&edit] { edit.saveIt(); });
    compare("save an unchanged record from 30 controls",
            "raw sqlite3 running the same statements in a transaction", "3.00", 20, true,
            [&edit] { edit.saveIt(); },
            [&](int) {
                sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                for (const QString& sql : unchanged)
                    stepRaw(raw, sql, [](int, const char*, int) {});
                sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            },
            [&edit] { edit.open(false); });
    sqlite3_close(raw);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --ratios: each operation in turns with its raw floor, printed as ratios.
    if (app.arguments().contains(QLatin1String("--ratios"))) {
        printRatios();
        project().main.reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    project().main.reset();
    return 0;
}
