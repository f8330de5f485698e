// Drafts or contacts from a spreadsheet: the template, a file, a dry run, the import.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CloseButton, CloseMark } from "../../components/DialogClose";
import { Modal } from "../../components/ui";
import { saveDialog, writeTextFile } from "../../lib/dialog";
import { firstErrors } from "./importRules";
import "./import.css";

export type CsvKind = "invoices" | "contacts";

// Offered when the program's own template cannot be fetched or saved.
export const FALLBACK_HEADERS: Record<CsvKind, string> = {
  invoices:
    "company_cui;customer_cui;customer_name;series;number;issue_date;due_date;item_name;qty;unit;unit_price;vat_rate",
  contacts: "type;cui;name;address;city;county;email;phone",
};

const TEMPLATE_NAMES: Record<CsvKind, string> = {
  invoices: "template-facturi.csv",
  contacts: "template-contacte.csv",
};

/** The first `count` non-empty lines of a text. */
export function firstLines(text: string, count: number): string[] {
  return text
    .split(/\r?\n/)
    .filter((l) => l.trim() !== "")
    .slice(0, count);
}

interface CsvAnswer {
  count?: number;
  imported?: number;
  valid?: number;
  errors?: string[];
}

/** How many rows an answer counts, whichever name the command gives the figure. */
function countOf(r: CsvAnswer | number | null | undefined): number {
  if (typeof r === "number") return r;
  return Number(r?.imported ?? r?.valid ?? r?.count ?? 0) || 0;
}

function download(name: string, text: string) {
  const url = URL.createObjectURL(new Blob([text], { type: "text/csv;charset=utf-8" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.click();
  URL.revokeObjectURL(url);
}

export function CsvImportDialog({
  kind,
  companyId,
  onClose,
  onImported,
}: {
  kind: CsvKind;
  companyId: string;
  onClose: () => void;
  onImported: () => void;
}) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<{ name: string; content: string } | null>(null);
  const [checked, setChecked] = useState<{ count: number; errors: string[] } | null>(null);
  const [result, setResult] = useState<{ count: number; errors: string[] } | null>(null);
  const [busy, setBusy] = useState<"" | "validate" | "import">("");
  const [error, setError] = useState("");
  const type = t(`shared.csvImport.types.${kind}`);

  const template = async () => {
    try {
      const text = String(
        kind === "invoices" ? await api.importData.invoicesCsvTemplate() : await api.importData.contactsCsvTemplate(),
      );
      const path = await saveDialog({
        defaultPath: TEMPLATE_NAMES[kind],
        filters: [{ name: "CSV", extensions: ["csv"] }],
      });
      if (!path) return;
      await writeTextFile(path, text);
    } catch {
      download(`template_${kind}.csv`, `${FALLBACK_HEADERS[kind]}\n`);
    }
  };

  const pick = async (chosen: File | undefined) => {
    if (!chosen) return;
    setChecked(null);
    setResult(null);
    setError("");
    setFile({ name: chosen.name, content: await chosen.text() });
  };

  const send = async (dryRun: boolean) => {
    setError("");
    if (!file) {
      setError(t("shared.csvImport.noFile"));
      return;
    }
    setBusy(dryRun ? "validate" : "import");
    try {
      const call =
        kind === "invoices"
          ? dryRun
            ? api.importData.invoicesCsvDryRun
            : api.importData.invoicesCsv
          : dryRun
            ? api.importData.contactsCsvDryRun
            : api.importData.contactsCsv;
      const r = (await call(file.content, companyId)) as CsvAnswer | number;
      const answer = { count: countOf(r), errors: typeof r === "object" && r ? (r.errors ?? []) : [] };
      if (dryRun) setChecked(answer);
      else {
        setResult(answer);
        if (answer.count > 0) onImported();
      }
    } catch (err) {
      setError(errorText(err, dryRun ? t("shared.csvImport.validateFailed") : t("shared.csvImport.importFailed")));
    } finally {
      setBusy("");
    }
  };

  const lines = file ? firstLines(file.content, 5) : [];
  return (
    <Modal title={t("shared.csvImport.title", { type })} onClose={onClose} width={680}>
      <div className="csv-import" data-testid="csv-import">
        <CloseMark label={t("shared.csvImport.close")} />
        <p className="muted">{t("shared.csvImport.subtitle", { type: type.toLowerCase() })}</p>
        <div className="row">
          <button className="btn" type="button" onClick={() => void template()}>
            {t("shared.csvImport.template")}
          </button>
          <button className="btn" type="button" onClick={() => input.current?.click()}>
            {t("shared.csvImport.pick")}
          </button>
          <input
            ref={input}
            type="file"
            accept=".csv,.txt"
            hidden
            aria-label={t("shared.csvImport.pick")}
            data-testid="csv-file"
            onChange={(e) => {
              void pick(e.target.files?.[0]);
              e.target.value = "";
            }}
          />
        </div>
        {file ? (
          <>
            <p className="mono small">{file.name}</p>
            <p className="small">{t("shared.csvImport.previewLines", { n: lines.length })}</p>
            <pre className="csv-lines">{lines.join("\n")}</pre>
          </>
        ) : null}
        {error ? (
          <p className="banner danger" role="alert">
            {error}
          </p>
        ) : null}
        {checked ? (
          <div data-testid="csv-checked">
            <p>{t("shared.csvImport.valid", { count: checked.count })}</p>
            <Errors errors={checked.errors} more={(n) => t("shared.csvImport.moreErrors", { count: n })} />
          </div>
        ) : null}
        {result ? (
          <div data-testid="csv-result">
            <p>
              <b>{t("shared.csvImport.imported", { count: result.count })}</b>
            </p>
            <Errors errors={result.errors} more={(n) => t("shared.csvImport.moreImportErrors", { count: n })} />
          </div>
        ) : null}
        <div className="row end">
          <CloseButton label={t("shared.csvImport.close")} />
          {file && !result ? (
            <button className="btn" disabled={busy !== ""} onClick={() => void send(true)}>
              {busy === "validate" ? t("shared.csvImport.validating") : t("shared.csvImport.validate")}
            </button>
          ) : null}
          <button className="btn primary" disabled={!file || busy !== ""} onClick={() => void send(false)}>
            {busy === "import" ? t("shared.csvImport.importing") : t("shared.csvImport.import")}
          </button>
        </div>
      </div>
    </Modal>
  );
}

function Errors({ errors, more }: { errors: string[]; more: (n: number) => string }) {
  const { list, rest } = firstErrors(errors, 5);
  if (list.length === 0) return null;
  return (
    <>
      <ul className="plain">
        {list.map((e, i) => (
          // biome-ignore lint/suspicious/noArrayIndexKey: the same text may repeat
          <li key={i}>• {e}</li>
        ))}
      </ul>
      {rest > 0 ? <p className="muted">{more(rest)}</p> : null}
    </>
  );
}
