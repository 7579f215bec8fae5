#pragma once
// An application user: login, password, PIN, the salesperson code it is
// linked to, a tag identifier, a profile and a table of permission values.
// The base of the salesperson (TVendedor), so every document that names a
// salesperson carries a user part.
//
// Passwords are kept in the form the ERP stores them (PASS of USR and of
// VENDEDOR): the ERP itself checks its logins against that stored form, so
// the connector reads and writes it unchanged and never logs it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/staff/Perfil.h"

class TUsuario : public TObjetoGestion {
public:
    static constexpr int NumValoresPermiso = 86;
    static constexpr int32_t ValorPermisoInicial = 15;  // all four bits

    TUsuario();

    // The four permission bits back to 8, 4, 2, 1, the profile cleared and
    // the tag emptied. Login, password, PIN, salesperson code, permission
    // values and flags stay.
    void Limpiar() override;
    // LOGIN, PASS and PIN are required; USRTAGID and VENDEDOR_ are read when
    // present; the profile is cleared and takes PERFIL_ as its code when the
    // row has it and it is not null. No flag changes.
    void LeerDeDataSet(db::Query& dataset) override;
    // Reads PASS and USRTAGID of this user's own USR row (its login compared
    // without regard to case); returns the rows found, 0 leaving both as
    // they were.
    int Cargar(db::Query& query) override;
    // Stores this user's password and tag (NULL when empty) on its own USR
    // row only; returns the rows changed.
    int Actualizar(db::Statement& statement) override;
    int Insertar(db::Statement&) override { return 0; }
    int Eliminar(db::Statement&) override { return 0; }

    // Copies login, password, PIN, salesperson code and tag, and makes this
    // user refer to the other user's profile object.
    virtual TUsuario& Asignar(const TUsuario& otro);

    void SetLogin(std::string v) { FLogin = std::move(v); }
    void SetPass(std::string v) { FPass = std::move(v); }
    void SetPin(std::string v) { FPin = std::move(v); }
    // The salesperson code; the whole system uses it to key a salesperson
    // before loading it.
    void SetVendedor(std::string v) { FVendedor = std::move(v); }
    void SetUsrTagId(std::string v) { FUsrTagId = std::move(v); }

    const std::string& GetLogin() const { return FLogin; }
    const std::string& GetPass() const { return FPass; }
    const std::string& GetPin() const { return FPin; }
    const std::string& GetVendedor() const { return FVendedor; }
    const std::string& GetUsrTagId() const { return FUsrTagId; }
    TPerfil& GetPerfil() const { return *FPerfil; }
    // The four permission bits (index 0 to 3: 8, 4, 2, 1).
    int32_t GetBitPermiso(int indice) const { return FBitsPermiso.at(static_cast<size_t>(indice)); }
    // Permission value 1 to 86.
    int32_t GetValorPermiso(int numero) const { return FValoresPermiso.at(static_cast<size_t>(numero - 1)); }

protected:
    std::string FLogin;     // LOGIN
    std::string FPass;      // PASS, as the ERP stores it
    std::string FPin;       // PIN
    std::string FVendedor;  // VENDEDOR_
    std::array<int32_t, 4> FBitsPermiso{8, 4, 2, 1};
    std::array<int32_t, NumValoresPermiso> FValoresPermiso;
    std::string FUsrTagId;  // USRTAGID
    // Shared: users that copied one another refer to one profile object.
    std::shared_ptr<TPerfil> FPerfil;
};
