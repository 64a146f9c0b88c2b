// The update forms: UPD_COMPANY, UPD_CONTACT, UPD_SALES, UPD_ITEMS, UPD_LOG
// and UPD_TYPES.  Each is a table of its window, labels and fields run by
// the one form pattern (forms_pattern.h).  The sales form adds its start
// (the old quantity and amount, the offered date) and its save, which
// carries the sale into the product's and the company's totals.
#include <array>
#include <span>

#include "app/files.h"
#include "app/forms_pattern.h"
#include "app/globals.h"
#include "app/procedures.h"
#include "engine/core/arithmetic.h"
#include "engine/core/date.h"
#include "engine/core/error_state.h"
#include "engine/core/time_value.h"
#include "engine/data/journal.h"
#include "engine/data/record_operands.h"

namespace zv::app {

namespace {

constexpr std::string_view kPhone = "@P(###)###-####P";
constexpr std::string_view kZip = "@P#####-####P";
constexpr std::string_view kDate = "@D1";
constexpr std::string_view kTime = "@T1";
constexpr std::string_view kMemo = "";

constexpr FormLookup kCompanyLookup = {"COM", "COM:NAME_KEY", "COM:NAME", "SHOWCOMPANY"};
constexpr FormLookup kItemLookup = {"ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "SHOWITEMS"};
constexpr FormLookup kTypeLookup = {"TYP", "TYP:TYPEKEY", "TYP:ACTIVITY", "SHOW_TYPES"};
constexpr FormLookup kContactLookup = {"CON", "CON:NAMEKEY", "CON:NAME", "SHOWCONTACTS"};

// --- UPD_COMPANY -------------------------------------------------------------
constexpr FormLabel kCompanyLabels[] = {
    {1, 13, "["},      {1, 15, "Update Company Information"},
    {1, 42, "]"},      {5, 4, "Name"},
    {5, 12, "["},      {5, 45, "]"},
    {6, 4, "Address"}, {7, 4, "City"},
    {8, 4, "State"},   {9, 4, "Zip"},
    {10, 4, "Phone"},  {10, 31, "Sales ["},
    {10, 53, "]"},     {12, 4, "Notes"},
    {12, 10, "..."},
};
// The sales totals of a company or product fall below zero when a sale
// older than the last reset is deleted; the pictures of COM:SALES and of
// the four product totals carry a sign, so the form shows it and a save
// does not write the magnitude back as a positive total.  So does the
// product's price: a price may be typed below zero ("12.5-").
constexpr FormField kCompanyFields[] = {
    {"COM:NAME", 5, 14, "@S30", FieldCheck::kUnique},
    {"COM:ADDRESS", 6, 14, "@S30"},
    {"COM:CITY", 7, 14, "@S15"},
    {"COM:STATE", 8, 14, "@S2"},
    {"COM:ZIP", 9, 14, kZip},
    {"COM:PHONE", 10, 14, kPhone},
    {"COM:SALES", 10, 39, "@N-13.2"},
    {"COM:NOTES", 12, 14, kMemo},
};
const FormDef kCompanyForm = {
    .name = "UPD_COMPANY",
    .height = 18,
    .width = 55,
    .colour = 0x17,
    .highlight = 0x1E,
    .shadow = true,
    .file = "COM",
    .key = "COM:NAME_KEY",
    .labels = kCompanyLabels,
    .message_row = 3,
    .message_col = 13,
    .echo = std::nullopt,
    .fields = kCompanyFields,
    .save_row = 12,
    .save_col = 54,
};

// --- UPD_CONTACT -------------------------------------------------------------
constexpr FormLabel kContactLabels[] = {
    {1, 17, "[ Update Contact List ]"},
    {5, 4, "Name"},
    {6, 4, "Company"},
    {6, 12, "["},
    {7, 4, "Phone"},
    {7, 12, "["},
    {9, 4, "Notes ..."},
};
constexpr FormField kContactFields[] = {
    {"CON:NAME", 5, 14, "@S30", FieldCheck::kRequired},
    {"CON:COMPANY", 6, 14, "@S30", FieldCheck::kLookup, kCompanyLookup},
    {"CON:OTHER_PHONE", 7, 32, kPhone},
    {"CON:NOTES", 9, 14, kMemo},
};
const FormDef kContactForm = {
    .name = "UPD_CONTACT",
    .height = 15,
    .width = 56,
    .colour = 0x07,
    .highlight = 0x0E,
    .shadow = false,
    .file = "CON",
    .key = "",
    .labels = kContactLabels,
    .message_row = 3,
    .message_col = 13,
    .echo = FormEcho{7, 14, kPhone, "COM:PHONE", "CON:WORK_PHONE", "CON:COMPANY"},
    .fields = kContactFields,
    .save_row = 9,
    .save_col = 54,
};

// --- UPD_SALES ---------------------------------------------------------------
// A return is a sale of a negative quantity and amount: the pictures carry
// the sign, so that it is shown, typed ("3-") and kept by a save.
constexpr FormLabel kSalesLabels[] = {
    {2, 17, "[ Sales Information ]"},
    {6, 3, "Company"},
    {6, 12, "["},
    {7, 3, "Date"},
    {7, 12, "["},
    {8, 3, "Item"},
    {8, 12, "["},
    {9, 3, "Quantity ["},
    {10, 3, "Amount"},
    {10, 12, "["},
};
constexpr FormField kSalesFields[] = {
    {"SAL:COMPANY", 6, 14, "@S30", FieldCheck::kLookup, kCompanyLookup},
    {"SAL:DATE", 7, 14, kDate, FieldCheck::kRequired},
    {"SAL:ITEM", 8, 14, "@S20", FieldCheck::kLookup, kItemLookup},
    {"SAL:QUANTITY", 9, 14, "@N-10.3", FieldCheck::kRequired},
    {"SAL:AMOUNT", 10, 14, "@N-11.2", FieldCheck::kRequired},
};
const FormDef kSalesForm = {
    .name = "UPD_SALES",
    .height = 11,
    .width = 53,
    .colour = 0x31,
    .highlight = 0x3E,
    .shadow = false,
    .file = "SAL",
    .key = "",
    .labels = kSalesLabels,
    .message_row = 4,
    .message_col = 13,
    .echo = std::nullopt,
    .fields = kSalesFields,
    .save_row = 10,
    .save_col = 25,
};

// --- UPD_ITEMS ---------------------------------------------------------------
constexpr FormLabel kItemLabels[] = {
    {1, 8, "[ Update Product List ]"},
    {5, 3, "Product"},
    {5, 11, "["},
    {6, 3, "Unit"},
    {6, 11, "["},
    {7, 3, "Price"},
    {7, 11, "["},
    {9, 3, "Period Quantity"},
    {9, 22, "["},
    {10, 3, "Period Amount"},
    {10, 21, "["},
    {12, 3, "To Date Quantity ["},
    {13, 3, "To Date Amount"},
    {13, 19, "["},
};
constexpr FormField kItemFields[] = {
    {"ITM:DESCRIPTION", 5, 13, "@S20", FieldCheck::kUnique},
    {"ITM:UNIT", 6, 13, "@S2"},
    {"ITM:PRICE", 7, 13, "@N-10.3"},
    {"ITM:QTRPRD", 9, 24, "@N-10.3"},
    {"ITM:AMTPRD", 10, 23, "@N-11.2"},
    {"ITM:QTYTD", 12, 22, "@N-12.3"},
    {"ITM:AMTYTD", 13, 21, "@N-13.2"},
};
const FormDef kItemForm = {
    .name = "UPD_ITEMS",
    .height = 14,
    .width = 36,
    .colour = 0x17,
    .highlight = 0x1E,
    .shadow = false,
    .file = "ITM",
    .key = "ITM:ITEMKEY",
    .labels = kItemLabels,
    .message_row = 3,
    .message_col = 4,
    .echo = std::nullopt,
    .fields = kItemFields,
    .save_row = 13,
    .save_col = 34,
};

// --- UPD_LOG -----------------------------------------------------------------
constexpr FormLabel kLogLabels[] = {
    {1, 17, "[ Update Activity Log"},
    {1, 39, "]"},
    {5, 4, "Date"},
    {6, 4, "Time"},
    {7, 4, "Type"},
    {8, 4, "Contact"},
    {9, 4, "Company"},
    {11, 4, "Notes ..."},
};
constexpr FormField kLogFields[] = {
    {"LOG:DATE", 5, 14, kDate, FieldCheck::kRequired},
    {"LOG:TIME", 6, 14, kTime, FieldCheck::kRequired},
    {"LOG:TYPE", 7, 14, "@S20", FieldCheck::kLookup, kTypeLookup},
    {"LOG:CONTACT", 8, 14, "@S30", FieldCheck::kLookup, kContactLookup},
    {"LOG:NOTES", 11, 14, kMemo},
};
const FormDef kLogForm = {
    .name = "UPD_LOG",
    .height = 17,
    .width = 56,
    .colour = 0x17,
    .highlight = 0x1E,
    .shadow = false,
    .file = "LOG",
    .key = "",
    .labels = kLogLabels,
    .message_row = 3,
    .message_col = 14,
    .echo = FormEcho{9, 14, "@S30", "CON:COMPANY", "LOG:COMPANY", "LOG:CONTACT"},
    .fields = kLogFields,
    .save_row = 11,
    .save_col = 54,
};

// --- UPD_TYPES ---------------------------------------------------------------
constexpr FormLabel kTypeLabels[] = {
    {1, 6, "["},
    {1, 8, "Update Sales Activity Type ]"},
    {5, 4, "Activity ["},
    {5, 36, "]"},
};
constexpr FormField kTypeFields[] = {
    {"TYP:ACTIVITY", 5, 15, "@S20", FieldCheck::kUnique},
};
const FormDef kTypeForm = {
    .name = "UPD_TYPES",
    .height = 8,
    .width = 39,
    .colour = 0x07,
    .highlight = 0x0E,
    .shadow = false,
    .file = "TYP",
    .key = "TYP:TYPEKEY",
    .labels = kTypeLabels,
    .message_row = 3,
    .message_col = 4,
    .echo = std::nullopt,
    .fields = kTypeFields,
    .save_row = 5,
    .save_col = 35,
};

enum FormIndex { kCompany, kContact, kSales, kItems, kLog, kTypes, kFormCount };

std::array<FormOperands, kFormCount>& form_operands() {
  static std::array<FormOperands, kFormCount> operands;
  return operands;
}

// --- the sales totals ----------------------------------------------------------

// The sale's quantity and amount, as entered and as they were when the form
// opened, against a total of the product or the company.
struct TotalLink {
  std::string_view total, sale_field, old_value;
};
constexpr TotalLink kProductTotals[] = {
    {"ITM:QTRPRD", "SAL:QUANTITY", "OLD_QUANTITY"},
    {"ITM:AMTPRD", "SAL:AMOUNT", "OLD_AMOUNT"},
    {"ITM:QTYTD", "SAL:QUANTITY", "OLD_QUANTITY"},
    {"ITM:AMTYTD", "SAL:AMOUNT", "OLD_AMOUNT"},
};
constexpr TotalLink kCompanyTotals[] = {
    {"COM:SALES", "SAL:AMOUNT", "OLD_AMOUNT"},
};

// A record that carries totals of the sales, named by a field of the sale
// (and, for the sale as stored, by the variable that keeps that field as the
// form opened it).
struct Carrier {
  std::string_view file, key, key_field, sale_field, old_name;
  std::span<const TotalLink> totals;
};
constexpr Carrier kCarriers[] = {
    {"ITM", "ITM:ITEMKEY", "ITM:DESCRIPTION", "SAL:ITEM", "OLD_ITEM", kProductTotals},
    {"COM", "COM:NAME_KEY", "COM:NAME", "SAL:COMPANY", "OLD_COMPANY", kCompanyTotals},
};

void sales_start() {
  assign(file_operand("SAL:QUANTITY"), global_var("OLD_QUANTITY"));
  assign(file_operand("SAL:AMOUNT"), global_var("OLD_AMOUNT"));
  assign(file_operand("SAL:ITEM"), global_var("OLD_ITEM"));
  assign(file_operand("SAL:COMPANY"), global_var("OLD_COMPANY"));
  if (action_is(kActionAdd)) assign(global_var("SALE_DATE"), file_operand("SAL:DATE"));
}

// One action: the sale as stored leaves the totals of the product and the
// company it names (a change or a delete), the sale as entered joins the
// totals of the product and the company it names now (an add or a change),
// and the sale is written.  A sale moved to another product or company
// thus takes its quantity and amount along.  The product and the company
// are read again by name and written back only when they exist: a look-up
// left without a choice may leave a cleared buffer, and writing that over
// the record last read would wipe it.  When the sale's own statement fails,
// none of the action's writes stay.
void sales_save() {
  const bool adding = action_is(kActionAdd), changing = action_is(kActionChange),
             deleting = action_is(kActionDelete);
  if (!adding && !changing && !deleting) return;
  const Operand sale = file_operand("SAL");
  Action action({&file_control_block(file_operand("COM")), &file_control_block(file_operand("ITM")),
                 &file_control_block(sale)});
  for (const Carrier& c : kCarriers) {
    const Operand file = file_operand(c.file);
    auto carry = [&](Operand name, bool take_out) {
      assign(name, file_operand(c.key_field));
      GET(file, file_operand(c.key));
      if (error_code() != 0) return;
      for (const TotalLink& t : c.totals) {
        if (take_out)
          subtract_from(global_var(t.old_value), file_operand(t.total));
        else
          add_to(file_operand(t.sale_field), file_operand(t.total));
      }
      PUT(file);
    };
    if (!adding) carry(global_var(c.old_name), true);
    if (!deleting) carry(file_operand(c.sale_field), false);
  }
  if (adding) {
    const Operand no = form_operands()[kSales].no;
    assign(no, file_operand("SAL:ARP"));
    assign(no, file_operand("SAL:INVP"));
    ADD(sale);
  } else if (changing) {
    PUT(sale);
  } else {
    DELETE(sale);
  }
  if (error_code() != 0) return;
  action.commit();
  // The next new sale is offered this sale's date.
  if (adding) assign(file_operand("SAL:DATE"), global_var("SALE_DATE"));
}

// A new log entry is offered today's date and the time of the clock.
void log_start() {
  if (!action_is(kActionAdd)) return;
  today();
  assign(kLongTop, file_operand("LOG:DATE"));
  clock_time();
  assign(kLongTop, file_operand("LOG:TIME"));
}

}  // namespace

void declare_UPD_COMPANY(DeclBuilder& local) {
  declare_form(local, kCompanyForm, form_operands()[kCompany]);
}
void UPD_COMPANY() {
  run_form(kCompanyForm, form_operands()[kCompany]);
}

void declare_UPD_CONTACT(DeclBuilder& local) {
  declare_form(local, kContactForm, form_operands()[kContact]);
}
void UPD_CONTACT() {
  run_form(kContactForm, form_operands()[kContact]);
}

void declare_UPD_SALES(DeclBuilder& local) {
  declare_form(local, kSalesForm, form_operands()[kSales]);
}
void UPD_SALES() {
  run_form(kSalesForm, form_operands()[kSales],
           {.start = sales_start, .save = sales_save, .also_changes = {"ITM", "COM"}});
}

void declare_UPD_ITEMS(DeclBuilder& local) {
  declare_form(local, kItemForm, form_operands()[kItems]);
}
void UPD_ITEMS() {
  run_form(kItemForm, form_operands()[kItems]);
}

void declare_UPD_LOG(DeclBuilder& local) {
  declare_form(local, kLogForm, form_operands()[kLog]);
}
void UPD_LOG() {
  run_form(kLogForm, form_operands()[kLog], {.start = log_start, .save = {}});
}

void declare_UPD_TYPES(DeclBuilder& local) {
  declare_form(local, kTypeForm, form_operands()[kTypes]);
}
void UPD_TYPES() {
  run_form(kTypeForm, form_operands()[kTypes]);
}

}  // namespace zv::app
