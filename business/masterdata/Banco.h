#pragma once
// One bank branch of the ERP (table BANCO, keyed by the bank code ENTIDAD
// and the branch code SUCURSAL) with its province, its country and the list
// of the bank accounts held at it, which it loads and saves with its row.
//
// The key has two values: GetClaveBanco / SetClaveBanco take them as a pair
// of values (ENTIDAD first, SUCURSAL last). The protocol's single key value
// cannot hold both: GetClave gives null, and SetClave takes its one value
// for both codes.
//
// Saving the accounts makes the branch's stored accounts match the list, so
// the list decides which stored accounts are deleted only when it was loaded
// from the database for the branch's current codes; a list that was never
// loaded (a bank read from another table's row) deletes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "business/masterdata/CuentaBancaria.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

class TBanco : public TObjetoGestion {
public:
    static constexpr size_t NTextos = 20;

    TBanco();
    ~TBanco() override;
    TBanco(const TBanco&) = delete;
    TBanco& operator=(const TBanco&) = delete;

    void Localizar() override;
    bool Siguiente() override;
    bool Anterior() override;
    bool Primero() override;
    bool Ultimo() override;

    void Limpiar() override;
    // Each column only when present; never touches the account list.
    void LeerDeDataSet(db::Query& dataset) override;
    // Inserts the row, then saves the accounts.
    int Insertar(db::Statement& statement) override;
    // The row, the accounts, the province and the country; 0 when the
    // branch does not exist (the object and its accounts are then kept).
    int Cargar(db::Query& query) override;
    // Deletes the BANCO row only; the account rows stay.
    int Eliminar(db::Statement& statement) override;
    // Updates the row, then saves the accounts.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return {}; }
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override { return GetNombreEntidad(); }

    std::vector<rtl::Variant> GetClaveBanco() const;
    void SetClaveBanco(const std::vector<rtl::Variant>& clave);

    int ActualizarBic(db::Statement& statement);
    // Frees the accounts; the number freed.
    int LimpiarCuentas();
    // Replaces the list by the stored accounts of the branch (only those
    // marked own with `soloPropias`); the number of rows.
    int CargarCuentas(db::Query& query, bool soloPropias);
    // Deletes the stored accounts of the branch that the list no longer
    // holds (when the list was loaded for these codes), then inserts the new
    // accounts of the list and updates the modified ones.
    void GuardarCuentas(db::Statement& statement);

    // A new account attached to this branch, appended to the list.
    TCuentaBancaria& AnadirCuenta();
    int GetNumCuentas() const { return static_cast<int>(FCuentas.size()); }
    TCuentaBancaria& GetCuenta(int indice) const;

    uint32_t GetEntidad() const { return FEntidad; }
    void SetEntidad(uint32_t entidad) { FEntidad = entidad; }
    uint32_t GetSucursal() const { return FSucursal; }
    void SetSucursal(uint32_t sucursal) { FSucursal = sucursal; }
    const std::string& GetNombreEntidad() const { return GetTexto("NOMBREENTIDAD"); }
    const std::string& GetBic() const { return GetTexto("BIC"); }
    void SetBic(const std::string& bic) { SetTexto("BIC", bic); }
    int32_t GetIdCedenteCuaderno32() const { return FIdCedenteCuaderno32; }
    void SetIdCedenteCuaderno32(int32_t v) { FIdCedenteCuaderno32 = v; }
    int32_t GetCodigoABA() const { return FCodigoABA; }
    void SetCodigoABA(int32_t v) { FCodigoABA = v; }
    // The text columns by name (NOMBREENTIDAD, NOMBRESUCURSAL, DIRECCION,
    // POBLACION, PROVINCIA, TELEFONO, FAX, EMAIL, the eight contact columns,
    // SUFIJOCUADERNO19, SUFIJOCUADERNO58, CTACONTABLE, BIC); rtl::Exception
    // for any other name.
    const std::string& GetTexto(std::string_view columna) const;
    void SetTexto(std::string_view columna, const std::string& valor);

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }

private:
    size_t IndiceTexto(std::string_view columna) const;
    bool LocalizarFila(db::Query& ds);
    void TomarClave(db::Query& ds);
    void VincularFila(db::Statement& s);

    uint32_t FEntidad = 0;
    uint32_t FSucursal = 0;
    std::string FTextos[NTextos];
    int32_t FIdCedenteCuaderno32 = 0;
    int32_t FCodigoABA = 0;
    TProvincia FProvincia;
    TPais FPais;
    std::vector<std::unique_ptr<TCuentaBancaria>> FCuentas;
    // The codes the account list was loaded for, if it was.
    std::optional<std::pair<uint32_t, uint32_t>> FCuentasCargadasDe;
};
