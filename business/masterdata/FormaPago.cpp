/*
 * Stores and reads payment methods, including six day values, six POR values and a bank with its
 * account for each of the two sides, payment and collection. The SQL is built from two column
 * lists, and Vincular supplies the values for both the insert and the update. Small helpers turn
 * empty values into NULL on the way out and back into empty ones on the way in. A column added to
 * the table has to be added to both lists, to Vincular and to LeerDeDataSet.
 */
#include "business/masterdata/FormaPago.h"

#include "business/core/CamposBD.h"
#include "platform/rtl/Strings.h"

namespace {

// Used by the SELECT and by the INSERT. It must be the key followed by the names of kNoClave in
// the same order, because Insertar builds its values from kNoClave and SQL pairs them by position.
// Swapping two names in just one list would store values in the wrong columns.
const char* const kColumnas =
    "FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TIPOIMPORTES, VTOS_AL_FRA, ESTADORECIBOS, "
    "DIA1, DIA2, DIA3, DIA4, DIA5, DIA6, POR1, POR2, POR3, POR4, POR5, POR6, "
    "ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, TPV, CTACONTABLE";

// The columns the update writes: every one but the key.
const char* const kNoClave[] = {
    "DESCRIPCION", "NVENCIMIENTOS", "TIPOPAGO", "TIPOIMPORTES", "VTOS_AL_FRA", "ESTADORECIBOS",
    "DIA1", "DIA2", "DIA3", "DIA4", "DIA5", "DIA6", "POR1", "POR2", "POR3", "POR4", "POR5", "POR6",
    "ENTIDAD_PAGO", "SUCURSAL_PAGO", "CUENTA_PAGO", "ENTIDAD_COBRO", "SUCURSAL_COBRO", "CUENTA_COBRO", "TPV",
    "CTACONTABLE",
};

// Keeps the first character only: "IX" gives 'I', and an empty text gives the zero character that
// VincularCaracter writes as NULL. A missing column leaves the target unchanged.
void LeerCaracter(db::Query& ds, const char* columna, char& destino) {
    if (db::Field* f = ds.FindField(columna)) {
        std::string s = f->AsString();
        destino = s.empty() ? '\0' : s[0];
    }
}

// The value is narrowed to 16 bits, so the column must stay within -32768 to 32767.
void LeerEntero16(db::Query& ds, const std::string& columna, int16_t& destino) {
    if (db::Field* f = ds.FindField(columna)) destino = static_cast<int16_t>(f->AsInteger());
}

// A zero character stands for an empty code and is stored as NULL rather
// than as a NUL byte.
void VincularCaracter(db::Param& p, char c) {
    if (c == '\0') p.SetNull();
    else p.SetString(std::string(1, c));
}

// One side's bank and account from the row.
void LeerCuenta(db::Query& ds, const std::string& sufijo, TBanco& banco, TCuentaBancaria& cuenta) {
    // The suffix picks the side: "_PAGO" reads ENTIDAD_PAGO, SUCURSAL_PAGO and CUENTA_PAGO. A
    // missing or NULL entity resets the bank, and this happens before the branch is read so that
    // the reset cannot undo a branch just set.
    db::Field* entidad = ds.FindField("ENTIDAD" + sufijo);
    if (entidad && !entidad->IsNull()) banco.SetEntidad(static_cast<uint32_t>(entidad->AsLargeInt()));
    else banco.Limpiar();
    db::Field* sucursal = ds.FindField("SUCURSAL" + sufijo);
    if (sucursal && !sucursal->IsNull()) banco.SetSucursal(static_cast<uint32_t>(sucursal->AsLargeInt()));
    db::Field* numero = ds.FindField("CUENTA" + sufijo);
    // The number passes through floating point, which holds whole numbers exactly up to 2 to the
    // 53rd.
    if (numero && !numero->IsNull()) cuenta.SetCuenta(numero->AsFloat());
    else cuenta.Limpiar();
}

void VincularCuenta(db::Statement& s, const std::string& sufijo, const TBanco& banco, const TCuentaBancaria& cuenta) {
    CamposBD::EnteroONulo(s.ParamByName("ENTIDAD" + sufijo), banco.GetEntidad());
    CamposBD::EnteroONulo(s.ParamByName("SUCURSAL" + sufijo), banco.GetSucursal());
    // The account number goes out as a 64-bit integer, so a fraction would be dropped by the cast.
    CamposBD::EnteroONulo(s.ParamByName("CUENTA" + sufijo), static_cast<int64_t>(cuenta.GetCuenta()));
}

}  // namespace

TFormaPago::TFormaPago()
    : FCuentaCobro(std::make_unique<TCuentaBancaria>()),
      FBancoCobro(std::make_unique<TBanco>()),
      FCuentaPago(std::make_unique<TCuentaBancaria>()),
      FBancoPago(std::make_unique<TBanco>()) {
    FCaption = "Forma Pago";
    FTipo = "FRMPAG";
    FLecturaReferencia = true;
    FTabla = "FORMAPAGO";
    FCamposClave = "FORMAPAGO_";
    FCodigoNumerico = true;
    // Each account is linked to the bank of its own side by a raw pointer, while the unique_ptr
    // members keep ownership. Replacing a bank object would require linking its account again.
    FCuentaCobro->SetBanco(FBancoCobro.get());
    FCuentaPago->SetBanco(FBancoPago.get());
}

TFormaPago::~TFormaPago() = default;

void TFormaPago::Limpiar() {
    FCodigo = 0;
    FDescripcion.clear();
    FNVencimientos = 0;
    FTipoPago = "CH";
    FTipoImportes = 'I';
    FVtosAlFra = 'F';
    FEstadoRecibos = 'N';
    FDias.fill(0);
    FPors.fill(0);
    // Accounts and banks are cleared in place, so the bank objects linked in the constructor
    // remain the same ones.
    FCuentaPago->Limpiar();
    FBancoPago->Limpiar();
    FCuentaCobro->Limpiar();
    FBancoCobro->Limpiar();
    FTPV = false;
    FCtaContable.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The scalar columns are optional, the key included, and a missing one keeps the earlier value.
// Bank data differs: a missing entity or account number resets that part.
void TFormaPago::LeerDeDataSet(db::Query& ds) {
    LeerEntero16(ds, "FORMAPAGO_", FCodigo);
    CamposBD::LeerTexto(ds, "DESCRIPCION", FDescripcion);
    LeerEntero16(ds, "NVENCIMIENTOS", FNVencimientos);
    CamposBD::LeerTexto(ds, "TIPOPAGO", FTipoPago);
    LeerCaracter(ds, "TIPOIMPORTES", FTipoImportes);
    LeerCaracter(ds, "VTOS_AL_FRA", FVtosAlFra);
    LeerCaracter(ds, "ESTADORECIBOS", FEstadoRecibos);
    // Columns count from 1 and the arrays from 0: DIA1 goes to FDias[0] and DIA6 to FDias[5].
    for (int i = 0; i < 6; ++i) LeerEntero16(ds, "DIA" + std::to_string(i + 1), FDias[static_cast<size_t>(i)]);
    for (int i = 0; i < 6; ++i) LeerEntero16(ds, "POR" + std::to_string(i + 1), FPors[static_cast<size_t>(i)]);
    LeerCuenta(ds, "_PAGO", *FBancoPago, *FCuentaPago);
    LeerCuenta(ds, "_COBRO", *FBancoCobro, *FCuentaCobro);
    if (db::Field* f = ds.FindField("TPV")) FTPV = f->AsInteger() != 0;
    CamposBD::LeerTexto(ds, "CTACONTABLE", FCtaContable);
    // Must follow the reading of both columns. A row with NVENCIMIENTOS 3 and TPV 1 ends with 0 in
    // memory, and a later Actualizar writes that 0 to the table.
    if (FTPV) FNVencimientos = 0;
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TFormaPago::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(std::string("SELECT ") + kColumnas);
    q.SQL().Add("FROM FORMAPAGO WHERE FORMAPAGO_ = :FORMAPAGO_");
    q.ParamByName("FORMAPAGO_").SetInteger(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = 0;
    // When the code has no row, fields and flags are left alone and the result is 0.
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        filas = q.RecordCount();
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds the key and each column of kNoClave. Insertar and Actualizar call it after adding their
// SQL, because the parameters are looked up by the names in that text.
void TFormaPago::Vincular(db::Statement& s) {
    s.ParamByName("FORMAPAGO_").SetInteger(FCodigo);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("NVENCIMIENTOS").SetInteger(FNVencimientos);
    s.ParamByName("TIPOPAGO").SetString(FTipoPago);
    VincularCaracter(s.ParamByName("TIPOIMPORTES"), FTipoImportes);
    VincularCaracter(s.ParamByName("VTOS_AL_FRA"), FVtosAlFra);
    VincularCaracter(s.ParamByName("ESTADORECIBOS"), FEstadoRecibos);
    for (int i = 0; i < 6; ++i) {
        // Unused days and POR values are stored as 0, not as NULL.
        s.ParamByName("DIA" + std::to_string(i + 1)).SetInteger(FDias[static_cast<size_t>(i)]);
        s.ParamByName("POR" + std::to_string(i + 1)).SetInteger(FPors[static_cast<size_t>(i)]);
    }
    VincularCuenta(s, "_PAGO", *FBancoPago, *FCuentaPago);
    VincularCuenta(s, "_COBRO", *FBancoCobro, *FCuentaCobro);
    s.ParamByName("TPV").SetInteger(FTPV ? 1 : 0);
    // An account text of blanks alone counts as empty and becomes NULL. Other text is stored as it
    // stands, surrounding blanks included, since the trimmed copy serves only for the test.
    if (rtl::Trim(FCtaContable).empty()) s.ParamByName("CTACONTABLE").SetNull();
    else s.ParamByName("CTACONTABLE").SetString(FCtaContable);
}

int TFormaPago::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    std::string valores;
    // Each name brings its own leading comma, giving ", :DESCRIPCION, :NVENCIMIENTOS" and so on,
    // which continues directly after :FORMAPAGO_ in the VALUES clause.
    for (const char* c : kNoClave) valores += std::string(", :") + c;
    s.SQL().Add(std::string("INSERT INTO FORMAPAGO (") + kColumnas + ")");
    s.SQL().Add("VALUES (:FORMAPAGO_" + valores + ")");
    Vincular(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TFormaPago::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE FORMAPAGO SET");
    // Writes one assignment per column, with a comma after each but the last: of the 26 names,
    // indexes 0 to 24 get one and index 25 does not, so WHERE can follow.
    for (size_t i = 0; i < std::size(kNoClave); ++i)
        s.SQL().Add(std::string("  ") + kNoClave[i] + " = :" + kNoClave[i] + (i + 1 < std::size(kNoClave) ? "," : ""));
    s.SQL().Add("WHERE FORMAPAGO_ = :FORMAPAGO_");
    Vincular(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

TFormaPago& TFormaPago::Asignar(const TFormaPago& otra) {
    FCodigo = otra.FCodigo;
    FDescripcion = otra.FDescripcion;
    FNVencimientos = otra.FNVencimientos;
    FTipoPago = otra.FTipoPago;
    FTipoImportes = otra.FTipoImportes;
    FVtosAlFra = otra.FVtosAlFra;
    FEstadoRecibos = otra.FEstadoRecibos;
    FDias = otra.FDias;
    FPors = otra.FPors;
    // The account objects are assigned through the pointers, so each payment method goes on owning
    // its own pair.
    FCuentaPago->Asignar(*otra.FCuentaPago);
    FCuentaCobro->Asignar(*otra.FCuentaCobro);
    FCtaContable = otra.FCtaContable;
    return *this;
}
