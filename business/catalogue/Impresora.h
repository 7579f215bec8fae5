#pragma once
// A point-of-sale printer (IMPRESORA, key CODIMPRE_): the system printer it
// stands for, its cash drawer, the report format of each kind of document,
// the drawer and paper-cut sequences and the room it serves: construction,
// reading, inserting and updating a row, the look-up by code or system
// printer, and the copy an article makes of its printers.
#include <cstdint>
#include <string>

#include "business/masterdata/DispositivoSalida.h"

class TImpresora : public TDispositivoSalida {
public:
    // Number of report formats, FMTTICKET to FMTCITA.
    static constexpr int NumFormatos = 15;

    TImpresora();

    // Back to a new printer: every field to its default (no formats, 1 copy,
    // the two default sequences, both switches off, no room), then the device
    // reset. Nothing of the printer held before reaches the next insert.
    void Limpiar() override;
    // The row of the code with every column; a room of 0 or less is stored
    // as NULL, the switches as 1 or 0. Errors of the database (an existing
    // code) reach the caller.
    int Insertar(db::Statement& statement) override;
    // The row of the code rewritten, the same values as Insertar; 0 rows
    // when the code has none.
    int Actualizar(db::Statement& statement) override;
    // Every column of an IMPRESORA row.
    void LeerDeDataSet(db::Query& dataset) override;
    // By code, or by system printer when porTextoAlternativo; a found row's
    // code is taken.
    bool BuscarCodigo(db::Query& query, bool porTextoAlternativo) override;

    // Copies the settings and frees this printer's routed articles.
    TImpresora& Asignar(const TImpresora& otro);

    void SetImpSistema(const std::string& v) { FImpSistema = v; }
    void SetPuertoCajon(const std::string& v) { FPuertoCajon = v; }
    // Formats by index 0 (FMTTICKET) to 14 (FMTCITA); out of range:
    // std::out_of_range.
    void SetFormato(int indice, const std::string& v);
    void SetCopiasTicket(int16_t v) { FCopiasTicket = v; }
    void SetSecuenciaCajon(const std::string& v) { FSecuenciaCajon = v; }
    void SetAbrirCajonCierreTicket(bool v) { FAbrirCajonCierreTicket = v; }
    void SetSecuenciaCortePapel(const std::string& v) { FSecuenciaCortePapel = v; }
    void SetCortarPapelFinTicket(bool v) { FCortarPapelFinTicket = v; }
    void SetFmtCecaBank(const std::string& v) { FFmtCecaBank = v; }
    void SetSalon(int32_t v) { FSalon = v; }
    const std::string& GetImpSistema() const { return FImpSistema; }
    const std::string& GetPuertoCajon() const { return FPuertoCajon; }
    const std::string& GetFormato(int indice) const;
    int16_t GetCopiasTicket() const { return FCopiasTicket; }
    const std::string& GetSecuenciaCajon() const { return FSecuenciaCajon; }
    bool GetAbrirCajonCierreTicket() const { return FAbrirCajonCierreTicket; }
    const std::string& GetSecuenciaCortePapel() const { return FSecuenciaCortePapel; }
    bool GetCortarPapelFinTicket() const { return FCortarPapelFinTicket; }
    const std::string& GetFmtCecaBank() const { return FFmtCecaBank; }
    int32_t GetSalon() const { return FSalon; }

private:
    void AsignarParametros(db::Statement& statement) const;

    std::string FImpSistema;             // IMPSISTEMA
    std::string FPuertoCajon;            // PUERTOCAJON
    std::string FFormatos[NumFormatos];  // FMTTICKET ... FMTCITA
    int16_t FCopiasTicket = 1;           // COPIASTICKET
    std::string FSecuenciaCajon = "27,112,48,25,255";    // SECUENCIACAJON
    bool FAbrirCajonCierreTicket = false;                // ABRIRCAJONCIERRETICKET
    std::string FSecuenciaCortePapel = "29,86,48";       // SECUENCIACORTEPAPEL
    bool FCortarPapelFinTicket = false;                  // CORTARPAPELFINTICKET
    std::string FFmtCecaBank;            // FMTCECABANK
    int32_t FSalon = 0;                  // SALON_; 0 or less: no room
};
