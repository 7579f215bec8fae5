/*
 * Covers the user object in memory and against the USR table. Cargar and Actualizar find the row
 * by login, ignoring case, and touch that row alone; Insertar and Eliminar write nothing. Reading
 * a dataset, clearing and assigning each follow their own rules on what is kept. Assigning a user
 * shares the profile object instead of copying it, so a change made through one user is seen
 * through the other.
 */
#include <gtest/gtest.h>

#include "business/staff/Permiso.h"
#include "business/staff/Usuario.h"
#include "platform/db/Error.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// A value as text, or "NULL".
std::string ValorUsuario(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

// A one-row dataset made of the given select list.
std::unique_ptr<db::Query> FilaUsuario(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

TEST(UsuarioTest, NewUserHasAllPermissionValuesAndBits) {
    TUsuario u;
    // Permission values are numbered from 1 up to and including NumValoresPermiso, while the bits
    // below are numbered from 0.
    for (int i = 1; i <= TUsuario::NumValoresPermiso; ++i) ASSERT_EQ(u.GetValorPermiso(i), 15) << i;
    // Bit 0 is the highest one. The four weights 8, 4, 2 and 1 add up to 15, so a starting value
    // of 15 has all of them set.
    EXPECT_EQ(u.GetBitPermiso(0), 8);
    EXPECT_EQ(u.GetBitPermiso(1), 4);
    EXPECT_EQ(u.GetBitPermiso(2), 2);
    EXPECT_EQ(u.GetBitPermiso(3), 1);
    EXPECT_EQ(u.GetLogin(), "");
    EXPECT_EQ(u.GetPerfil().GetCodigo(), "");
    // A plain user has no table of its own.
    EXPECT_EQ(u.GetTabla(), "");
    EXPECT_EQ(u.GetCaption(), "");
}

TEST(UsuarioTest, LimpiarKeepsLoginPasswordAndFlags) {
    TUsuario u;
    u.SetLogin("ana");
    u.SetPass("secreto");
    u.SetPin("1234");
    u.SetVendedor("V1");
    u.SetUsrTagId("TAG");
    u.GetPerfil().SetCodigo("ADM");
    // Both flags are the opposite of a new user's, so a Limpiar that reset them would be caught.
    u.SetNuevo(false);
    u.SetCargado(true);
    u.Limpiar();
    EXPECT_EQ(u.GetLogin(), "ana");
    EXPECT_EQ(u.GetPass(), "secreto");
    EXPECT_EQ(u.GetPin(), "1234");
    EXPECT_EQ(u.GetVendedor(), "V1");
    // Of the fields set above, the tag and the profile's code are the ones that Limpiar empties.
    EXPECT_EQ(u.GetUsrTagId(), "");
    EXPECT_EQ(u.GetPerfil().GetCodigo(), "");
    EXPECT_FALSE(u.GetNuevo());
    EXPECT_TRUE(u.GetCargado());
}

TEST(UsuarioTest, LeerDeDataSetTakesTheColumnsTheRowHas) {
    TestDatabase t;
    // The last three members are the expected results. A missing tag or vendor column keeps the
    // earlier value, but a missing profile column clears the profile just as a null one does.
    struct Case {
        const char* name;
        std::string columnas;
        std::string tag, vendedor, perfil;
    } cases[] = {
        {"all columns", "'ana' AS LOGIN, 'pw' AS PASS, '9' AS PIN, 'T1' AS USRTAGID, 'V7' AS VENDEDOR_, 'PRF' AS PERFIL_",
         "T1", "V7", "PRF"},
        {"null profile", "'ana' AS LOGIN, 'pw' AS PASS, '9' AS PIN, CAST(NULL AS VARCHAR(8)) AS PERFIL_", "old",
         "V0", ""},
        {"no profile column", "'ana' AS LOGIN, 'pw' AS PASS, '9' AS PIN", "old", "V0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUsuario u;
        // The old values let a kept field be told from a cleared one: "old" and "V0" may survive a
        // read, "OLD" may not.
        u.SetUsrTagId("old");
        u.SetVendedor("V0");
        u.GetPerfil().SetCodigo("OLD");
        auto q = FilaUsuario(t, c.columnas);
        u.LeerDeDataSet(*q);
        EXPECT_EQ(u.GetLogin(), "ana");
        EXPECT_EQ(u.GetPass(), "pw");
        EXPECT_EQ(u.GetPin(), "9");
        EXPECT_EQ(u.GetUsrTagId(), c.tag);
        EXPECT_EQ(u.GetVendedor(), c.vendedor);
        EXPECT_EQ(u.GetPerfil().GetCodigo(), c.perfil);
        EXPECT_TRUE(u.GetNuevo());  // no flag changes
        EXPECT_FALSE(u.GetCargado());
    }
}

TEST(UsuarioTest, LeerDeDataSetRequiresLoginPasswordAndPin) {
    TestDatabase t;
    // Each list leaves out one of the three required columns, so none of them can be missing.
    for (const char* columnas : {"'pw' AS PASS, '9' AS PIN", "'a' AS LOGIN, '9' AS PIN", "'a' AS LOGIN, 'pw' AS PASS"}) {
        TUsuario u;
        auto q = FilaUsuario(t, columnas);
        EXPECT_THROW(u.LeerDeDataSet(*q), db::Error) << columnas;
    }
}

// Starts each test with two stored users, the administrator and an ordinary one, so that a write
// to one can be checked against the other.
class UsuarioUsrTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.Exec("INSERT INTO USR (LOGIN, PASS, USRTAGID) VALUES ('ADMIN', 'claveadmin', 'TAGADMIN');"
               "INSERT INTO USR (LOGIN, PASS, USRTAGID) VALUES ('Ana', 'claveana', 'TAGANA');");
    }
    // Reads the stored value with plain SQL instead of TUsuario, so the check does not depend on
    // the code being tested.
    std::string Pass(const std::string& login) {
        return ValorUsuario(t, "SELECT PASS FROM USR WHERE LOGIN = '" + login + "'");
    }
    std::string Tag(const std::string& login) {
        return ValorUsuario(t, "SELECT USRTAGID FROM USR WHERE LOGIN = '" + login + "'");
    }
    // GoogleTest builds a new fixture for each test, so changes to these rows do not carry over.
    TestDatabase t;
};

// Saving a user writes its password on its own row, never on the
// administrator's.
TEST_F(UsuarioUsrTest, ActualizarWritesOnlyTheUsersOwnRow) {
    TUsuario u;
    u.SetLogin("ANA");  // logins compare without regard to case
    u.SetPass("nueva");
    u.SetUsrTagId("");
    auto s = t.NewStatement();
    EXPECT_EQ(u.Actualizar(*s), 1);
    EXPECT_EQ(Pass("Ana"), "nueva");
    EXPECT_EQ(Tag("Ana"), "NULL");  // an empty tag is stored as null
    EXPECT_EQ(Pass("ADMIN"), "claveadmin");
    EXPECT_EQ(Tag("ADMIN"), "TAGADMIN");
}

TEST_F(UsuarioUsrTest, ActualizarOfTheAdministratorWritesItsRow) {
    TUsuario u;
    // Written in lower case, this still has to find the row stored as ADMIN.
    u.SetLogin("admin");
    u.SetPass("otra");
    u.SetUsrTagId("T2");
    auto s = t.NewStatement();
    EXPECT_EQ(u.Actualizar(*s), 1);
    EXPECT_EQ(Pass("ADMIN"), "otra");
    EXPECT_EQ(Tag("ADMIN"), "T2");
    EXPECT_EQ(Pass("Ana"), "claveana");
}

TEST_F(UsuarioUsrTest, CargarReadsTheUsersOwnRow) {
    TUsuario u;
    u.SetLogin("ana");
    auto q = t.NewQuery();
    EXPECT_EQ(u.Cargar(*q), 1);
    EXPECT_EQ(u.GetPass(), "claveana");
    EXPECT_EQ(u.GetUsrTagId(), "TAGANA");
    // The row spells the login "Ana", but the load keeps the spelling that was set on the object.
    EXPECT_EQ(u.GetLogin(), "ana");
    EXPECT_FALSE(q->Active());
}

TEST_F(UsuarioUsrTest, UnknownLoginLoadsAndChangesNothing) {
    TUsuario u;
    u.SetLogin("nadie");
    // Values are set first so that a failed load which cleared or replaced them would be seen.
    u.SetPass("p");
    u.SetUsrTagId("t");
    auto q = t.NewQuery();
    EXPECT_EQ(u.Cargar(*q), 0);
    EXPECT_EQ(u.GetPass(), "p");
    EXPECT_EQ(u.GetUsrTagId(), "t");
    auto s = t.NewStatement();
    // No row matches, so the update returns 0; it must not fall back on another user's row.
    EXPECT_EQ(u.Actualizar(*s), 0);
    EXPECT_EQ(Pass("ADMIN"), "claveadmin");
    EXPECT_EQ(Pass("Ana"), "claveana");
}

TEST(UsuarioTest, InsertarAndEliminarDoNothing) {
    TestDatabase t;
    TUsuario u;
    u.SetLogin("x");
    auto s = t.NewStatement();
    EXPECT_EQ(u.Insertar(*s), 0);
    EXPECT_EQ(u.Eliminar(*s), 0);
    EXPECT_EQ(t.Count("USR"), 0);
}

TEST(UsuarioTest, AsignarCopiesTheUserAndSharesTheProfile) {
    TUsuario a, b;
    b.SetLogin("b");
    b.SetPass("pb");
    b.SetPin("77");
    b.SetVendedor("V2");
    b.SetUsrTagId("TB");
    b.GetPerfil().SetCodigo("PB");
    EXPECT_EQ(&a.Asignar(b), &a);
    EXPECT_EQ(a.GetLogin(), "b");
    EXPECT_EQ(a.GetPass(), "pb");
    EXPECT_EQ(a.GetPin(), "77");
    EXPECT_EQ(a.GetVendedor(), "V2");
    EXPECT_EQ(a.GetUsrTagId(), "TB");
    // The addresses are compared because equal codes would not tell a shared profile from a copied
    // one.
    EXPECT_EQ(&a.GetPerfil(), &b.GetPerfil());
    a.Limpiar();  // clears the shared profile
    EXPECT_EQ(b.GetPerfil().GetCodigo(), "");
}

TEST(UsuarioTest, SharedProfileOutlivesTheUserItCameFrom) {
    TUsuario a;
    {
        // The inner scope destroys b while a still uses the profile. The last user holding it has
        // to keep it alive, so the profile cannot belong to b alone.
        TUsuario b;
        b.GetPerfil().SetCodigo("PB");
        a.Asignar(b);
    }
    EXPECT_EQ(a.GetPerfil().GetCodigo(), "PB");
}

}  // namespace
