#pragma once
// The statement steps every sales document and line repeats: replace the
// text of a closed statement or query, and run a statement, answering the
// rows affected and leaving it closed.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/db/Query.h"

class TLineaAlmacen;

namespace Usentencias {

// Closes the command and replaces its text by the lines given.
void Preparar(db::Command& c, std::initializer_list<std::string> lineas);
// Prepares when needed, executes, closes; the rows affected.
int Ejecutar(db::Statement& s);
// Opens a query whose first column lists the numbers taken from `inicio` on,
// in ascending order, and answers the first one not taken (at most the
// largest 32-bit number); closes the query.
int64_t PrimerHueco(db::Query& q, int64_t inicio);

// A text bound for a text blob column (a line's comment, a header's
// remarks), as the value a statement's text gives the column: the
// parameter `:columna`, or, for an empty text, an empty literal of no
// character set, which stores the same empty blob (not NULL). A parameter's
// blob is made in the connection's character set and converted into the
// column's, and the embedded engine wraps each step of that conversion in
// some seventeen system calls, even for an empty value; the literal needs
// none. TextoLargo binds the parameter only when the statement has it.
std::string ValorTextoLargo(const std::string& columna, const std::string& texto);
void TextoLargo(db::Command& c, const std::string& columna, const std::string& texto);

// The stored lines of one warehouse document (sales: LINEASALIDA and the
// rows hanging from a line; purchases: LINEAENTRADA and its own).
struct TLineasDocumento {
    bool venta;
    int32_t tipo, serie, numero;
};
// Deletes the stored lines whose number is not among `conservar`, with
// their property values, Intrastat rows and (sales) e-invoice rows; every
// line when `conservar` is empty. One bound parameter per number, in NOT IN
// lists of at most 1,500 (the database's limit) joined with AND.
void BorrarLineasAusentes(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& conservar);
// Deletes the reference rows of the stored lines whose number is not among
// `conservar`, both those the lines own and those of other lines (of either
// side) pointing at them, so that no later line taking a number inherits
// them. Run before BorrarLineasAusentes, which deletes the lines.
void BorrarReferenciasAusentes(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& conservar);
// The stored stock mark of a warehouse document's header: whether its
// goods are out (sales) or in (purchases); nothing when it is not stored.
std::optional<bool> StockAplicado(db::Query& q, const TLineasDocumento& d);
// Moves each stored line to its position in the list: `numeros[i]` is the
// number line i was stored under (negative: not stored). The rows hanging
// from a line and the reference rows of other lines pointing at it move
// with it. Answers, per line, whether it has a stored row (now under its
// position); a number that an earlier line already took counts as not
// stored.
std::vector<bool> OrdenarLineas(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& numeros);

// A line of another document a line was made from, as its own reference
// row names it: ES_REF, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF.
using TOrigenLinea = std::tuple<std::string, int32_t, int32_t, int32_t, int32_t>;
// What a line's stored row held when its document read or stored it.
struct THuellaFila {
    std::string articulo;
    double cantidad;  // CANTIDAD as stored
    // The lines it was made from (a note line's order line, an order line's
    // quote line): its reference rows to documents of an earlier kind. Rows
    // of later documents pointing at it (the note lines serving an order
    // line) come and go with those documents and do not count.
    std::set<TOrigenLinea> origenes;
    double precio;  // PRECIO as stored
};
// The origins of each stored line of a document, by its stored number
// (lines made from nothing are not in the answer).
std::map<int32_t, std::set<TOrigenLinea>> OrigenesGuardados(db::Query& q, const TLineasDocumento& d);
// Completes `huellas` with the origins the stored rows of `guardadas` hold
// now (after a load or a store of the lines): those of `conocidos`, by
// stored number, when the caller knows them (a document it has just stored
// whole, or reloads after that), else read from the reference rows.
using TOrigenesFilas = std::map<int32_t, std::set<TOrigenLinea>>;
void LeerOrigenes(db::Query& q, const TLineasDocumento& d, const std::map<const TLineaAlmacen*, int32_t>& guardadas,
                  std::map<const TLineaAlmacen*, THuellaFila>& huellas, const TOrigenesFilas* conocidos = nullptr);
// The origins `huellas` holds for the stored rows of `guardadas`, by stored
// number.
TOrigenesFilas OrigenesSabidos(const std::map<const TLineaAlmacen*, int32_t>& guardadas,
                               const std::map<const TLineaAlmacen*, THuellaFila>& huellas);
// Writes the two reference rows that link line `numLin` of `d` with the
// line `otra` names (each pointing at the other).
void InsertarEnlace(db::Statement& s, const TLineasDocumento& d, int32_t numLin, const TOrigenLinea& otra);
// What a document's stored rows hold, as one text to compare: the header's
// columns that name and total it, each line's article, quantity and price
// and its lot and variant rows, in one read by the document's key. Empty
// when the header is gone. The rows are compared as a set, in an order of
// the record's own. The lines' origins (OrigenesGuardados) are compared
// apart.
std::string EstadoGuardado(db::Query& q, const TLineasDocumento& d);
// The same record taken from what the inserts of a new document gave back
// (their RETURNING clauses, the record's columns of each row they wrote):
// the header's columns, then per line its own and one text per lot or
// variant row written with it. Only for a document whose every stored row
// these inserts wrote, as a read would then find no others.
inline constexpr int kCamposCabecera = 6, kCamposLinea = 4, kCamposValor = 5;
struct TLineaEscrita {
    std::string linea;
    std::vector<std::string> valores;
};
std::string EstadoEscrito(const std::string& cabecera, const std::vector<TLineaEscrita>& lineas);
// The header's RETURNING: its record columns, then LINEAS_PREVIAS, the line
// rows its key already held before its own lines went in (left by an
// earlier document of that number, deleted by a program that left them),
// which only a read of the rows counts in.
std::string DevolverCabecera(bool venta);
inline constexpr const char* kDevolverLinea = " RETURNING NUM_LIN, ARTICULO_, CANTIDAD, PRECIO";
inline constexpr const char* kDevolverValor = " RETURNING PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN";
// The first `campos` fields of a command's current row, as the record
// holds each.
std::string Devueltos(db::Command& c, int campos);
// Ejecutar for a statement with a RETURNING clause: `devuelto` takes the
// row it gave back, every field as the record holds it (untouched when none).
int EjecutarDevolviendo(db::Statement& s, std::string& devuelto);
// The refusal of a copy whose stored rows another save changed since it
// read them: `documento` as a message names it ("el albarán 1/5").
std::string DocumentoCambiado(const std::string& documento);
// `origenes` without the rows made from nothing.
TOrigenesFilas SinVacios(TOrigenesFilas origenes);
// Moves every row keyed by a warehouse document's series and number (the
// header's aside) to a new series and number: its lines with their
// property values, Intrastat and (sales) e-invoice rows, its own reference
// rows and those of other lines (of either side) pointing at it, its
// advance payments and the uses of advances it made or took, and (sales)
// the repair orders delivered with it. The kind stays.
void MoverNumeracion(db::Statement& s, const TLineasDocumento& antes, int32_t serie, int32_t numero);

// What the stored lines of a delivery note serve of the order lines (of
// the same side) they reference: one entry per reference, with the
// quantity the line serves as its reload reads it (its served quantity when
// above 0, else its quantity).
struct TServidoLinea {
    int32_t numLin;                                 // the note line's stored number
    int32_t serieRef, numeroRef, numLinRef;         // the order line
    double cantidad;
};
std::vector<TServidoLinea> ServidoGuardado(db::Query& q, const TLineasDocumento& nota);
// Brings each order line of `antes` to what the note serves of it now:
// `ahora` gives, by the stored number a line had in `antes`, what that line
// serves after the save (a number it does not hold: the line is gone, 0).
// The difference goes onto the order line's stored served quantity, and the
// served states of the order lines and orders touched follow their stored
// served quantities. A line new to the note is not in `antes`: whoever linked
// it counted it already.
void AjustarServido(db::Statement& s, bool venta, const std::vector<TServidoLinea>& antes,
                    const std::map<int32_t, double>& ahora);
// The stored served quantity and state of each line of a document, by its
// stored number.
std::map<int32_t, std::pair<double, int32_t>> ServidoLineas(db::Query& q, const TLineasDocumento& d);

}  // namespace Usentencias
