// The element walk of the jobs on a real database: an element that
// succeeds is committed, one that refuses or raises leaves nothing behind
// before the next one starts, and a stop request ends the pass after the
// element in hand.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/db/Counters.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "tests/support/EsquemaPrueba.h"

namespace {

TEST(RecorridoElementos, OnlyTheElementsThatSucceededKeepWhatTheyWrote) {
    esquemaprueba::BaseConEsquema bd;
    bd.Exec("CREATE TABLE HECHO (N INTEGER);");
    db::Transaction trabajo(bd.Db(), {"read_committed", "rec_version", "nowait"});
    db::Query q(bd.Db(), trabajo);
    std::atomic<bool> parada{false};
    // 0 succeeds, 1 refuses, 2 raises, 3 succeeds; each writes its row first.
    std::vector<std::string> fallos;
    std::vector<size_t> hechos;
    TRecorridoElementos r(trabajo, parada);
    r.Recorrer(
        4,
        [&](size_t i) {
            q.SQL().SetText("INSERT INTO HECHO (N) VALUES (:N)");
            q.ParamByName("N").SetInteger(static_cast<int32_t>(i));
            q.ExecSQL();
            if (i == 2) throw std::runtime_error("HTTP/1.1 500 Internal Server Error");
            return i != 1;
        },
        [&](size_t i, const std::string& m) { fallos.push_back(std::to_string(i) + " " + m); },
        [&](size_t i) { hechos.push_back(i); });
    EXPECT_EQ(r.Hechos(), 2u);
    EXPECT_EQ(r.Fallidos(), 2u);
    EXPECT_EQ(fallos, std::vector<std::string>{"2 HTTP/1.1 500 Internal Server Error"});
    EXPECT_EQ(hechos, (std::vector<size_t>{0, 3}));
    EXPECT_FALSE(trabajo.InTransaction());
    db::Transaction lectura(bd.Db());
    EXPECT_EQ(esquemaprueba::Filas(bd.Db(), lectura, "SELECT N FROM HECHO ORDER BY N"),
              (std::vector<std::string>{"0", "3"}));
    lectura.Commit();
}

TEST(RecorridoElementos, AStopEndsThePassAfterTheElementInHand) {
    esquemaprueba::BaseConEsquema bd;
    db::Transaction trabajo(bd.Db());
    std::atomic<bool> parada{false};
    std::vector<size_t> vistos;
    TRecorridoElementos r(trabajo, parada);
    r.Recorrer(
        5,
        [&](size_t i) {
            vistos.push_back(i);
            if (i == 1) parada = true;
            return true;
        },
        [](size_t, const std::string&) {});
    EXPECT_EQ(vistos, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(r.Hechos(), 2u);
}

// The elements of a pass run the same statements: each is prepared once for
// the pass, and nothing stays kept after it; a pass that keeps statements of
// its own keeps them after the walk.
TEST(RecorridoElementos, TheStatementsOfAPassArePreparedOnceAndLetGoOfAtItsEnd) {
    esquemaprueba::BaseConEsquema bd;
    bd.Exec("CREATE TABLE HECHO (N INTEGER);");
    db::Transaction trabajo(bd.Db(), {"read_committed", "rec_version", "nowait"});
    std::atomic<bool> parada{false};
    auto pasada = [&] {
        TRecorridoElementos r(trabajo, parada);
        r.Recorrer(20, [&](size_t i) {
            db::Query q(bd.Db(), trabajo);
            q.SQL().Add("INSERT INTO HECHO (N) VALUES (:N)");
            q.ParamByName("N").SetInteger(static_cast<int32_t>(i));
            q.ExecSQL();
            return true;
        }, [](size_t, const std::string&) {});
    };
    const uint64_t antes = db::CountStatements().prepared;
    pasada();
    EXPECT_EQ(db::CountStatements().prepared - antes, 1u);
    EXPECT_EQ(bd.Db().StatementCacheLimit(), 0u);
    EXPECT_EQ(bd.Db().CachedStatements(), 0u);

    bd.Db().SetStatementCacheLimit(7);
    pasada();
    EXPECT_EQ(bd.Db().StatementCacheLimit(), 7u);
    EXPECT_EQ(bd.Db().CachedStatements(), 1u);
    bd.Db().SetStatementCacheLimit(0);
}

}  // namespace
