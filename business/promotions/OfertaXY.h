#pragma once
// The X-for-Y offer (kind 2): for the articles in its scope, whoever takes
// X units pays Y. With TIPO2X1DTOARTCHECKED it is a 2-for-1 whose free unit
// must be of an article that the scope marks (APLICADTO). Its own row is
// OFERTA_XY; its scope rows carry the marks.
#include "business/promotions/Oferta.h"

class TOfertaXY : public TOferta {
public:
    TOfertaXY();
    ~TOfertaXY() override;

    // X, Y, the 2-for-1 flag and the kind, then the common reset.
    void Limpiar() override;
    // The common row reading with X, Y and TIPO2X1DTOARTCHECKED, each when
    // present; with the flag set the offer is 2 for 1 whatever X and Y say.
    void LeerDeDataSet(db::Query& dataset) override;
    // The offer with its scope (marks included) and time windows; 0
    // (nothing changed) when no OFERTA row has the code, 1 for an offer
    // without scope rows, else the number of scope rows.
    int Cargar(db::Query& query) override;
    // Conflict test, OFERTA row, windows, its own row and its scope with
    // the marks; the rows of its own insert.
    int Insertar(db::Statement& statement) override;
    // In place (scope rewritten) when a sales line records the offer,
    // otherwise deleted and inserted again.
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    // Merges the ticket's lines of the subfamily in application (one group
    // per article), else of the article in application, into a paid line
    // and a free line at price 0 ("<text> XxY") at the end of the ticket.
    // Nothing changes when X is not above 0, when neither is set or when
    // the ticket has no line of the article; the list is replaced only once
    // every group is built.
    void Aplicar(TTicket& ticket) override;

    // Whether the first scope entry with the code exists and, when the mark
    // is required, is marked (a later entry with the same code is not
    // looked at).
    bool ContieneArticuloDto(const std::string& codigo, bool marcado) const;
    bool ContieneMarcaDto(const std::string& codigo, bool marcado) const;
    bool ContieneSubfamiliaDto(const std::string& codigo, bool marcado) const;
    // The free units of a quantity: trunc(cantidad / X) * (X - Y); none for
    // an offer whose X is 0.
    int32_t UnidadesGratis(double cantidad) const;

    void SetX(int32_t v) { FX = v; }
    void SetY(int32_t v) { FY = v; }
    void SetTipo2x1DtoArtChecked(bool v) { FTipo2x1DtoArtChecked = v; }
    int32_t GetX() const { return FX; }
    int32_t GetY() const { return FY; }
    bool GetTipo2x1DtoArtChecked() const { return FTipo2x1DtoArtChecked; }

protected:
    std::string SqlCargar() const override;
    void LeerCamposTipo(db::Query& dataset) override;
    int InsertarFilaTipo(db::Statement& statement) override;
    int ActualizarFilaTipo(db::Statement& statement) override;
    bool DetalleConAplicaDto() const override { return true; }
    int32_t TipoPropio() const override { return TipoXY; }

private:
    void Vincular(db::Statement& s) const;

    int32_t FX = 0;                       // X
    int32_t FY = 0;                       // Y
    bool FTipo2x1DtoArtChecked = false;   // TIPO2X1DTOARTCHECKED
};
