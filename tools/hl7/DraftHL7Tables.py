#!/usr/bin/env python3
"""Drafts the HL7 interface tables of src/hl7 from the interface listing.

The listing is a markdown text with three tables: the catalogue (interface,
parent, GUID, own operations), the operations of the data-type and list
interfaces in slot order, and the copy members (routine, interface, rule,
components in copy order). The script writes

  src/hl7/Interfaces.def           the catalogue rows
  src/hl7/types/<Type>.def          one component row list per data type

  src/hl7/segments/<SEG>.def        one field row list per segment (with
                                    --segments)

The drafts are checked in and maintained by hand from then on (a few rows
were corrected after drafting: ORC-25/26 not copied, PV1-52's list of XCN,
the ZUA composite and list fields); the script is kept so that a later
listing can be drafted the same way into a scratch folder and compared.

Usage: DraftHL7Tables.py LISTING.md OUTPUT_DIR [--segments]
"""

import re
import sys
from pathlib import Path

# Where a value's components lie in the message, per data type: name ->
# (component, sub-component). Names without a place are derived or not stored
# at one position of their own; their rows carry 0, 0.
PLACES = {
    "HD": {"NameSpaceID": (1, 0), "UniversalID": (2, 0), "UniversalIDType": (3, 0)},
    "CE": {n: (i + 1, 0) for i, n in enumerate(
        ["Identifier", "Text", "NameOfCodingSystem", "AlternateIdentifier", "AlternateText",
         "NameOfAlternateCodingSystem", "CodingSystemVersionID",
         "AlternateCodingSystemVersionID", "OriginalText"])},
    "CX": {"IDNumber": (1, 0), "CheckDigit": (2, 0), "CheckDigitSchemeCode": (3, 0),
           "AssigningAuthority": (4, 0), "IdentifierTypeCode": (5, 0),
           "AssigningFacility": (6, 0)},
    "CK": {"IDNumber": (1, 0), "CheckDigit": (2, 0), "CheckDigitSchemeCode": (3, 0),
           "AssigningAuthority": (4, 0)},
    "FN": {"Surname": (1, 0), "OwnSurnamePrefix": (2, 0), "OwnSurname": (3, 0),
           "SurnamePrefixFromPartner": (4, 0), "SurnameFromPartner": (5, 0)},
    "XXN": {"FamilyName": (1, 1), "FamilyNameEx": (1, 0), "GivenName": (2, 0),
            "MiddleName": (3, 0), "Suffix": (4, 0), "Prefix": (5, 0), "Degree": (6, 0),
            "NameTypeCode": (7, 0), "NameRepresentationCode": (8, 0), "NameContext": (9, 0),
            "NameValidityRange": (10, 0), "NameAssemblyOrder": (11, 0)},
    "XCN": {"IDNumber": (1, 0), "FamilyName": (2, 1), "FamilyNameEx": (2, 0),
            "GivenName": (3, 0), "MiddleName": (4, 0), "Suffix": (5, 0), "Prefix": (6, 0),
            "Degree": (7, 0), "SourceTable": (8, 0), "AssigningAuthority": (9, 0),
            "NameTypeCode": (10, 0), "IdentifierCheckDigit": (11, 0),
            "CheckDigitSchemeCode": (12, 0), "IdentifierTypeCode": (13, 0),
            "AssigningFacility": (14, 0), "NameRepresentationCode": (15, 0),
            "NameContext": (16, 0), "NameValidityRange": (17, 0),
            "NameAssemblyOrder": (18, 0)},
    "EI": {"EntityIdentifier": (1, 0), "NameSpaceID": (2, 0), "UniversalID": (3, 0),
           "UniversalIDType": (4, 0)},
    "DR": {"RangeStartDate": (1, 0), "RangeEndDate": (2, 0)},
    "SAD": {"StreetAddress": (1, 0), "StreetName": (2, 0), "DwellingNumber": (3, 0)},
    "XAD": {"StreetAddress": (1, 1), "StreetAddressEx": (1, 0), "OtherDesignation": (2, 0),
            "City": (3, 0), "State": (4, 0), "PostCode": (5, 0), "Country": (6, 0),
            "AddressType": (7, 0), "OtherGeographicDesignation": (8, 0), "County": (9, 0),
            "CensusTract": (10, 0)},
    "XTN": {n: (i + 1, 0) for i, n in enumerate(
        ["FullNumber", "TelecommunicationUseCode", "TelecommunicationEquipmentType",
         "EmailAddress", "CountryCode", "AreaCode", "PhoneNumber", "Extension", "AnyText"])},
    "XON": {"OrganisationName": (1, 0), "OrganisationTypeCode": (2, 0), "IDNumber": (3, 0),
            "CheckDigit": (4, 0), "CheckDigitSchemeCode": (5, 0),
            "AssigningAuthority": (6, 0), "IdentifierTypeCode": (7, 0),
            "AssigningFacility": (8, 0)},
    "PL": {"PointOfCare": (1, 0), "Room": (2, 0), "Bed": (3, 0), "Facility": (4, 0),
           "LocationStatus": (5, 0), "PersonLocationType": (6, 0), "Building": (7, 0),
           "Floor": (8, 0), "LocationDescription": (9, 0)},
    "MO": {"Quantity": (1, 0), "Denomination": (2, 0)},
    "CQ": {"Quantity": (1, 0), "Units": (2, 0)},
    "CP": {"Price": (1, 0), "PriceType": (2, 0), "FromValue": (3, 0), "ToValue": (4, 0),
           "RangeUnits": (5, 0), "RangeType": (6, 0)},
    "SN": {"Comparator": (1, 0), "Num1": (2, 0), "Separator": (3, 0), "Num2": (4, 0)},
    "DLN": {"LicenseNumber": (1, 0), "IssuingState": (2, 0), "ExpirationDate": (3, 0)},
    "JCC": {"JobCode": (1, 0), "JobClass": (2, 0)},
    "PT": {"ProcessingID": (1, 0), "ProcessingMode": (2, 0)},
    "VID": {"VersionID": (1, 1), "Internationalization_Code": (2, 0),
            "International_VersionID": (3, 0)},
    "FC": {"FinancialClass": (1, 0), "EffectiveDate": (2, 0)},
    "RI": {"RepeatPattern": (1, 0), "ExplicitTimeInterval": (2, 0)},
    "SCV": {"ParameterClass": (1, 0), "ParameterValue": (2, 0)},
    "CM_TQ2": {"RepeatPattern": (1, 0), "ExplicitTimeInterval": (2, 0)},
    "CE_E": {"Magnitude": (20, 0)},
}

# Copy orders that the copy table gives only in words.
FIXED_ORDER = {
    "HD": ["NameSpaceID", "UniversalID", "UniversalIDType"],
    "CE": ["Identifier", "Text", "NameOfCodingSystem", "AlternateIdentifier", "AlternateText",
           "NameOfAlternateCodingSystem", "CodingSystemVersionID",
           "AlternateCodingSystemVersionID", "OriginalText"],
    "XCN": ["IDNumber", "FamilyNameEx", "GivenName", "MiddleName", "Suffix", "Prefix", "Degree",
            "SourceTable", "AssigningAuthority", "NameTypeCode", "IdentifierCheckDigit",
            "CheckDigitSchemeCode", "IdentifierTypeCode", "AssigningFacility", "NameContext",
            "NameValidityRange", "NameAssemblyOrder"],
}

# Composite components that a copy with a nil source clears in place (the
# nested routine with a nil source) rather than by setting nil.
CLEARED_IN_PLACE = {
    "XCN": {"FamilyNameEx", "AssigningAuthority", "AssigningFacility", "NameContext",
            "NameValidityRange"},
    "XXN": {"FamilyNameEx", "NameContext", "NameValidityRange"},
    "XAD": {"StreetAddressEx"},
}

# Interfaces whose whole component list is their parent's (they add nothing),
# and the data type whose rows they take. XXN is the shared part of person
# names and has no value of its own.
SAME_ROWS = {"CWE": "CE", "XPN": "XXN", "NA": "MA", "CM_ORC8": "CM_ORC8_OBR29"}

VALUE_KINDS = {"text": "Text", "Boolean": "Bool", "integer": "Int", "TStrings": "Strings"}

# Rules the copy table states in words: PRD_ID asserts an assigned
# destination, NA forwards to MA, XXN has no routine of its own.
RULE_OVERRIDES = {"PRD_ID": "CAssert", "NA": "Own", "XXN": "None"}

# Copy members whose rule the copy routine writes by hand.
OWN_RULES = {"HD", "MA", "CM", "SMA", "CM_OBR32_33_34_35", "QIP"}


CATALOGUE_HEADER = """\
// The HL7 interface catalogue: every interface of the HL7 layer with its
// parent and GUID, one row each. Drafted by tools/hl7/DraftHL7Tables.py;
// maintained by hand.
//
// KX_HL7_INTERFACE(Name, Parent, "GUID", OwnOperations, Use)
//   GUID          braced; "" for an interface that cannot be asked for
//   OwnOperations the number of operations the interface adds to its parent
//   Use           Implemented, or Declared when no class implements it
"""


# Interfaces of the layer that the listing gives elsewhere, after the row
# they follow.
EXTRA_ROWS = {
    "IHL7Message": "KX_HL7_INTERFACE(IHL7MessageSegments, IInterface, "
                   "\"{44AFF7D6-96EA-46D0-BFBB-B0B46AAFAE54}\", 9, Implemented)\n",
}


def type_tag(interface):
    return re.sub(r"^IH[lL]7", "", interface)


def split_items(text):
    items, depth, current = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == ";" and depth == 0:
            items.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        items.append(current.strip())
    return items


def kind_of(text):
    text = text.strip().strip("`")
    return VALUE_KINDS.get(text, text)


def cpp_param(param):
    param = param.strip()
    direction = ""
    for prefix in ("var ", "out "):
        if param.startswith(prefix):
            direction, param = prefix.strip(), param[len(prefix):]
    name, _, typ = param.partition(":")
    kind = kind_of(typ)
    if direction:
        base = {"Text": "std::string", "Bool": "bool", "Int": "int32_t"}.get(kind)
        if base is None:
            base = f"{kind}Ptr" if kind.startswith("I") else kind
        return f"{base}& {name.strip()}"
    return f"KX_HL7_IN({kind}) {name.strip()}"


def cpp_result(kind):
    return "void" if kind is None else f"KX_HL7_OUT({kind})"


class Interface:
    def __init__(self, name, parent):
        self.name, self.parent = name, parent
        self.components = {}  # name -> dict(kind, get, set, lower)
        self.order = []  # declaration order of component names
        self.operations = []  # (result, name, params)

    def component(self, name, kind):
        if name not in self.components:
            self.components[name] = {"kind": kind, "get": False, "set": False, "lower": False}
            self.order.append(name)
        return self.components[name]


def parse_operations(iface, text):
    text = re.sub(r"\. Indexed properties:.*$", "", text)
    if text.startswith("(none"):
        return
    m = re.match(r"read (.*); then write each in the same order", text)
    if m:
        for name in re.findall(r"`(\w+)`", m.group(1)):
            c = iface.component(name, "Text")
            c["get"] = c["set"] = True
        return
    text = text.replace(" (each read, then write)", "")
    for item in split_items(text):
        item = item.strip()
        m = re.fullmatch(r"(read|write) `(\w+)`(?:: (.+))?", item)
        if m:
            c = iface.component(m.group(2), kind_of(m.group(3) or "text"))
            c["get" if m.group(1) == "read" else "set"] = True
            continue
        m = re.fullmatch(r"`(\w+)`(?: \(read, write\))?(?:: (`\w+`))?", item)
        if m and not re.match(r"(Get|get|Set|set|Load)[A-Z_]", m.group(1)) \
                and m.group(1) not in ("Clear", "ClearValues"):
            c = iface.component(m.group(1), kind_of(m.group(2) or "text"))
            c["get"] = c["set"] = True
            continue
        m = re.fullmatch(r"`(get|Get)(\w+)`(?:: (.+))?", item)
        if m:
            c = iface.component(m.group(2), kind_of(m.group(3) or "text"))
            c["get"] = True
            c["lower"] = m.group(1) == "get"
            continue
        m = re.fullmatch(r"`(set|Set)(\w+)`\((\w+): ([^;]+)\)", item)
        if m and "," not in item:
            c = iface.component(m.group(2), kind_of(m.group(4)))
            c["set"] = True
            continue
        m = re.fullmatch(r"`(\w+)`(?:\((.*)\))?(?:: (.+))?", item)
        if not m:
            raise SystemExit(f"{iface.name}: cannot read operation {item!r}")
        params = [cpp_param(p) for p in split_items(m.group(2))] if m.group(2) else []
        result = kind_of(m.group(3)) if m.group(3) else None
        iface.operations.append((cpp_result(result), m.group(1), params))


def table_rows(text, header):
    start = text.index(header)
    rows = []
    for line in text[start:].splitlines()[2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    return rows


def main():
    listing, out = Path(sys.argv[1]).read_text(), Path(sys.argv[2])
    catalogue = table_rows(listing, "| Interface | Parent | GUID | Own operations |")
    ops = table_rows(listing, "| Interface | Parent | Operations |")
    copies = table_rows(listing, "| Routine | Interface | Rule | Components |")

    with open(out / "Interfaces.def", "w") as f:
        f.write(CATALOGUE_HEADER)
        for name, parent, guid, count, _ in catalogue:
            declared = "(declared)" in count
            f.write(f"KX_HL7_INTERFACE({name.strip('`')}, {parent.strip('`')}, "
                    f"\"{'' if guid == 'none' else guid}\", {count.split()[0]}, "
                    f"{'Declared' if declared else 'Implemented'})\n")
            f.write(EXTRA_ROWS.get(name.strip("`"), ""))

    interfaces = {}
    for name, parent, text in ops:
        iface = Interface(name.strip("`"), parent.strip("`"))
        parse_operations(iface, text)
        interfaces[iface.name] = iface

    copy_order, rules = {}, {}
    for routine, iface, rule, comps in copies:
        tag = type_tag(iface.split("`")[1])
        rules[tag] = rule[0] if rule[0] in "ABCD" else "Own"
        names = re.findall(r"(\w+)(?: \(([^)]*)\))?",
                           comps.split(";")[0].replace("NamespaceID", "NameSpaceID"))
        copy_order[tag] = [(n, how or "") for n, how in names if n[0].isupper()]
    for tag, names in FIXED_ORDER.items():
        copy_order[tag] = [(n, "") for n in names]
    copy_order["XXN"] = copy_order["XPN"]

    types_dir = out / "types"
    types_dir.mkdir(exist_ok=True)
    guids = {row[0].strip("`"): row[2] for row in catalogue}
    registry = []
    for iface in interfaces.values():
        tag = type_tag(iface.name)
        if not iface.name.startswith("IHL7") and not iface.name.startswith("IHl7"):
            continue
        if tag in ("Segment", "SimpleTypes") or tag.endswith("List"):
            continue
        rule = "Own" if tag in OWN_RULES else rules.get(tag, "None")
        rule = RULE_OVERRIDES.get(tag, rule)
        write_type(types_dir, tag, iface, interfaces, copy_order.get(tag, []), rule)
        registry.append(f"  X({tag}, {iface.name}, {iface.parent}, {rule}, "
                        f"{'NoIID' if guids.get(iface.name) == 'none' else 'IID'})")
    (out / "HL7DataTypeList.def").write_text(
        "// Drafted by tools/hl7/DraftHL7Tables.py; maintained by hand.\n"
        "#define KX_HL7_DATATYPES(X) \\\n" + " \\\n".join(registry) + "\n")


def copy_column(tag, name, kind, how):
    if tag == "VID" and kind.startswith("I"):
        return "InPlaceClearNil"
    if how.startswith("in place"):
        return "InPlace"
    if name in CLEARED_IN_PLACE.get(tag, ()):
        return "CopyClearIn"
    return "Copy"


def write_type(types_dir, tag, iface, interfaces, order, rule):
    lines = [f"// {iface.name}: rule {rule}. Drafted by tools/hl7/DraftHL7Tables.py; "
             "maintained by hand.", f"#define KX_HL7_ROWS_{tag}(C, O, D) \\"]
    if tag in SAME_ROWS:
        lines.append(f"  KX_HL7_ROWS_{SAME_ROWS[tag]}(C, O, Inh)")
    else:
        components, owner = {}, {}
        ancestor = interfaces.get(iface.parent)
        while ancestor is not None:
            for n in ancestor.order:
                components.setdefault(n, ancestor.components[n])
                owner.setdefault(n, "Inh")
            ancestor = interfaces.get(ancestor.parent)
        for n in iface.order:
            components[n], owner[n] = iface.components[n], "D"
        names = [n for n, _ in order if n in components]
        names += [n for n in iface.order if n not in names]
        names += [n for n in components if n not in names]
        copied = {n for n, _ in order}
        places = {}
        if iface.parent in interfaces:
            places.update(PLACES.get(type_tag(iface.parent), {}))
        places.update(PLACES.get(tag, {}))
        for name in names:
            c = components[name]
            access = ("rw" if c["lower"] else "RW") if c["get"] and c["set"] else \
                (("r" if c["lower"] else "R") if c["get"] else "W")
            pos, sub = places.get(name, (0, 0))
            how = dict(order).get(name, "")
            copy = copy_column(tag, name, c["kind"], how) if name in copied else "NoCopy"
            lines.append(f"  C({pos}, {sub}, {name}, {c['kind']}, {access}, {copy}, "
                         f"{owner[name]}) \\")
        for result, name, params in iface.operations:
            lines.append(f"  O({result}, {name}, ({', '.join(params)}), D) \\")
        lines.append("")
    (types_dir / f"{tag}.def").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()


# ---- Segment field tables ------------------------------------------------

# HL7 field numbers where an interface declares its fields out of HL7 order.
FIELD_NUMBERS = {
    "PID": [1, 26, 22, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23,
            24, 25, 36, 32, 31, 33, 34, 27, 28, 29, 30, 38, 10, 35, 37],
    "PV2": list(range(1, 38)) + [45, 40, 47, 43, 38, 44, 42, 46, 41, 39],
    "OBX": list(range(1, 18)) + [5, 18, 19],
    "MSH": list(range(1, 21)) + [12],
    "PV1": list(range(1, 53)) + [52],
}

# Interfaces that name some fields only in words, restated in the listing's
# own grammar with names that follow the accessor convention.
SEGMENT_OVERRIDES = {
    "FHS": "Field_Separator; Encoding_Characters; Sending_Application; Sending_Facility; "
           "Receiving_Application; Receiving_Facility; Creation_Date; Security; Name_ID; "
           "Header_Comment; Control_ID; Reference_Control_ID",
    "VTQ": "Query_Tag; Query_Format_Code; VT_Query_Name IHL7CE; Virtual_Table_Name IHL7CE; "
           "Selection_Criteria IHL7QSC (repeating: count, get, set, add)",
    "RDT": "Column_Value (repeating: count, get, set)",
    "CTD": "Contact_Role IHL7CE (repeating: count, get, set, list); Contact_Name IHL7XPN "
           "(repeating: count, get, set, list); Contact_Address IHL7XAD (repeating: count, get, "
           "set, list); Contact_Location IHL7PL; Contact_Communication_Information IHL7XTN "
           "(repeating: count, get, set, list); Preferred_Method_of_Contact IHL7CE; "
           "Contact_Identifiers IHL7CM (repeating: count, get, set)",
    "APR": "Time_Selection_Criteria IHL7SCV (repeating: count, get, set); "
           "Resource_Selection_Criteria IHL7SCV (repeating: count, get, set); "
           "Location_Selection_Criteria IHL7SCV (repeating: count, get, set); "
           "Slot_Spacing_Criteria; Filler_Override_Criteria IHL7SCV (repeating: count, get, set)",
    "ZUS": "Encryption_Key_Name; Encryption_Type; Public_Key; Start_Timestamp; Last_Edit; "
           "Version_Number; Applications IHL7CE (repeating: count, get, set, list); Userlevel; "
           "Password_hash; Providers IHL7XCN (repeating: count, get, set, list); Registered_By; "
           "User_ZDL_ID; Key_Properties IHL7CE (repeating: count, get, set, list); Notes",
    "MFI": "Master_File_Identifier IHL7CE; Master_File_Application_Identifier IHL7HD; "
           "File_Level_Event_Code; Entered_Date_Time; Effective_Date_Time; Response_Level_Code",
    "MFE": "Record_Level_Event_Code; MFN_Control_ID; Effective_Date_Time; "
           "Primary_Key_Value IHL7CE",
    "MFA": "Record_Level_Event_Code; MFN_Control_ID; Event_Completion_Date_Time; "
           "Record_Level_Error_Return IHL7CE; Primary_Key_Value_MFA IHL7CE",
    "NK1": "Set_ID; NK_Name IHL7XPN (repeating: count, get, set, list); Relationship IHL7CE; "
           "Address IHL7XAD (repeating: count, get, set, list); Phone_Number IHL7XTN (repeating: "
           "count, get, set, list); Business_Phone_Number IHL7XTN (repeating: count, get, set, "
           "list); Contact_Role IHL7CE; Start_Date; End_Date; Next_of_Kin_Job_Title; "
           "Next_of_Kin_Job_Code_Class IHL7JCC; Next_of_Kin_Employee_Number IHL7CX; "
           "Organization_Name IHL7XON (repeating: count, get, set); Marital_Status IHL7CE; Sex; "
           "DateofBirth; Living_Dependency (repeating: count, get, set); Ambulatory_Status "
           "(repeating: count, get, set); Citizenship (repeating: count, get, set); "
           "Primary_Language IHL7CE; Living_Arrangement; Publicity_Indicator IHL7CE; "
           "Protection_Indicator; Student_Indicator; Religion IHL7CE; Mothers_Maiden_Name "
           "IHL7XPN; Nationality IHL7CE; Ethnic_Group IHL7CE; Contact_Reason IHL7CE (repeating: "
           "count, get, set, list); Contact_Persons_Name IHL7XPN (repeating: count, get, set, "
           "list); Contact_Persons_Telephone_Number IHL7XTN (repeating: count, get, set, list); "
           "Contact_Persons_Address IHL7XAD (repeating: count, get, set, list); "
           "Next_of_Kin_Identifiers IHL7CX (repeating: count, get, set, list); Job_Status; Race "
           "IHL7CE; Handicap; Contact_Person_Social_Security_Number",
    "ZDL": "; ".join(
        f"Field_{n} {t}".strip() for n, t in enumerate(
            ["", "IHL7HD", "", "", "", "", "", "", "", "IHL7XCN (repeating: count, get, set, list)",
             "IHL7CE", "(repeating: count, get, set, list)",
             "IHL7SCD (repeating: count, get, set, delete)", "IHL7EMD",
             "IHL7XAD (repeating: count, get, set, list)",
             "IHL7XTN (repeating: count, get, set, list)",
             "IHL7XPN (repeating: count, get, set, list)", "", "",
             "IHL7CE (repeating: count, get, set, list)",
             "IHL7CE (repeating: count, get, set, list)", "IHL7SimpleTypes", "IHL7CE", "IHL7CE",
             "(repeating: count, get, set, list)", "(repeating: count, get, set, list)",
             "IHL7HD (repeating: count, get, set, list)", "IHL7CE", "", "", "IHL7CE", "", "",
             "IHL7EI", "IHL7HD", "IHL7HD", "IHL7XCN", "", "IHL7HD",
             "IHL7HD (repeating: count, get, set, list)", "", "", "", ""], start=1)),
}

# Phrases that name a field in words, and the names they get.
PHRASES = {
    "the version ID text": "Version_ID",
    "the character set, MSH-18": "Character_Set",
    "assistant result interpreter, technician and transcriptionist":
        ["Assistant_Result_Interpreter", "Technician", "Transcriptionist"],
    "field 15": "Field_15",
}


def field_name(words):
    words = re.sub(r"^(the|a|an) ", "", words.strip())
    return "_".join(w[:1].upper() + w[1:] for w in re.split(r"[ /-]+", words) if w)


ACCESSORS = [("get", "G"), ("set", "S"), ("count", "C"), ("list", "L"), ("add", "A"),
             ("delete", "D")]


def parse_field(entry):
    """One listing entry -> [(name, kind, accessors)] or an operation tuple."""
    entry = entry.strip().rstrip(".")
    if entry.startswith("other operation:"):
        name = entry.split(":")[1].split(",")[0].strip()
        return [("op", name)]
    m = re.match(r"the OBR orders \(IOBROrders, get\)", entry)
    if m:
        return [("Orders", "IOBROrders", "SingleR")]
    m = re.match(r"(.*?) \(add only: (\w+)", entry)
    if m:
        return [(m.group(1).split()[0], "IInterface", "A")]
    paren = re.search(r"\((.*)\)$", entry)
    head = entry[:paren.start()].strip() if paren else entry
    inside = paren.group(1) if paren else ""
    kind = "Text"
    m = re.match(r"(.*?)\s+(IH[lL]7\w+|Boolean)$", head)
    if m:
        head, kind = m.group(1), m.group(2)
    if kind == "Boolean":
        kind = "Bool"
    m = re.search(r"(IH[lL]7\w+)", inside)
    if m:
        kind = m.group(1)
    if "repeating value object" in inside:
        kind, inside = "IInterface", "repeating: count, get, set"
    if "AsXCN" in head or inside == "get only":
        return [(head, kind, "SingleR")]
    names = None
    for phrase, given in PHRASES.items():
        if head.startswith(phrase):
            names = given if isinstance(given, list) else [given]
    if names is None:
        names = [field_name(head)]
    if inside in ("", "get, set", "all text, get and set") or inside.startswith("get, set:"):
        acc = "Single"
    elif inside == "list":
        acc = "L"
    elif inside.startswith("repeating") or inside.startswith("each repeating"):
        spec = inside.split(":", 1)[1] if ":" in inside else "count, get, set"
        spec = spec.split(";")[0]
        if inside.startswith("repeating,") or inside.startswith("repeating;"):
            spec = "count, get, set" + (", list" if "list" in inside or "_List" in inside else "")
        if "_List" in inside:
            spec += ", list"
        acc = "".join(code for word, code in ACCESSORS if re.search(rf"\b{word}\b", spec))
    else:
        raise SystemExit(f"cannot read field entry {entry!r}")
    return [(name, kind, acc) for name in names]


def write_segments(listing, out):
    start = listing.index("**Interfaces**", listing.index("HL7 segment interfaces\n"))
    block = listing[start:listing.index("**Edge cases worth testing**", start)]
    segments = []
    for m in re.finditer(r"^- `I(\w+)`: (.*)$", block, re.M):
        seg, text = m.group(1), SEGMENT_OVERRIDES.get(m.group(1), m.group(2))
        rows, ops = [], []
        for entry in split_items(text):
            for parsed in parse_field(entry):
                if parsed[0] == "op":
                    ops.append(parsed[1])
                else:
                    rows.append(parsed)
        numbers = FIELD_NUMBERS.get(seg)
        lines = [f"// I{seg}. Drafted by tools/hl7/DraftHL7Tables.py; maintained by hand.",
                 f"#define KX_HL7_FIELDS_{seg}(F, O) \\"]
        numbered = []
        running = 0
        for i, (name, kind, acc) in enumerate(rows):
            if acc == "SingleR" or name == "PKIProcessed":
                number = 0
            elif numbers and i < len(numbers):
                number = numbers[i]
            else:
                running += 1
                number = running if acc != "A" else running - 1
            running = max(running, number)
            numbered.append((number, i, name, kind, acc))
        for number, _, name, kind, acc in sorted(numbered, key=lambda r: (r[0] or 999, r[1])):
            copy = "NoCopy" if name == "PKIProcessed" or acc in ("SingleR", "A") else "Copy"
            lines.append(f"  F({number}, {name}, {kind}, {acc}, {copy}) \\")
        for op in ops:
            result = "IAIXPtr" if op == "AIX" else "std::string"
            lines.append(f"  O({result}, {op}, ()) \\")
        lines.append("")
        (out / "segments").mkdir(exist_ok=True)
        (out / "segments" / f"{seg}.def").write_text("\n".join(lines) + "\n")
        segments.append(seg)
    (out / "HL7SegmentList.def").write_text(
        "// Drafted by tools/hl7/DraftHL7Tables.py; maintained by hand.\n"
        "#define KX_HL7_SEGMENTS(X) \\\n" +
        " \\\n".join(f"  X({s}, I{s})" for s in segments) + "\n")


if __name__ == "__main__" and len(sys.argv) > 3 and sys.argv[3] == "--segments":
    write_segments(Path(sys.argv[1]).read_text(), Path(sys.argv[2]))
