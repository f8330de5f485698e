// The staged import of another program's data: source, files (or the online account),
// DBF columns, the resolved preview and the commit.
import { Fragment, useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CloseButton, CloseMark } from "../../components/DialogClose";
import { Modal } from "../../components/ui";
import { openDialog as openFileDialog } from "../../lib/dialog";
import {
  SKIP,
  SOURCES,
  type SourceId,
  type Step,
  TARGET_FIELDS,
  columnMapFor,
  fileFilter,
  firstErrors,
  previousStep,
  sourceOf,
  stepsFor,
} from "./importRules";
import "./import.css";

interface Column {
  name: string;
  sample?: string | null;
}
type Counts = Partial<Record<"new" | "matched" | "dupInBatch" | "review" | "error", number>>;
type Row = Record<string, unknown>;
interface Preview {
  counts: Record<string, Counts>;
  sampleContacts?: Row[];
  sampleProducts?: Row[];
  sampleAccounts?: Row[];
  sampleInvoices?: Row[];
}
interface Made {
  created: number;
  matched: number;
  skipped: number;
  errors: number;
}
interface Report {
  contacts: Made;
  products: Made;
  accounts: Made;
  invoices: Made;
  errors: string[];
}

const ENTITIES = [
  ["contacts", "sampleContacts"],
  ["products", "sampleProducts"],
  ["accounts", "sampleAccounts"],
  ["invoices", "sampleInvoices"],
] as const;

/** The shell's open dialog, several files at once; an empty list when cancelled. */
async function pickFiles(filter: { name: string; extensions: string[] }): Promise<string[]> {
  return openFileDialog({ filters: [filter], multiple: true });
}

const cell = (v: unknown) => (v === null || v === undefined || v === "" ? "—" : String(v));

export function ImportWizard({
  companyId,
  onClose,
  onImported,
}: {
  companyId: string;
  onClose: () => void;
  onImported: () => void;
}) {
  const { t } = useTranslation();
  const [step, setStep] = useState<Step>("source");
  const [source, setSource] = useState<SourceId | null>(null);
  const [files, setFiles] = useState<string[]>([]);
  const [online, setOnline] = useState<{ configured: boolean; user?: string | null } | null>(null);
  const [columns, setColumns] = useState<Column[]>([]);
  const [map, setMap] = useState<Record<string, string>>({});
  const [batchId, setBatchId] = useState("");
  const [preview, setPreview] = useState<Preview | null>(null);
  const [report, setReport] = useState<Report | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const chosen = sourceOf(source);
  const steps = stepsFor(source, columns.length > 0);
  const isOnline = source === "SMARTBILL_REST";
  const ready = isOnline ? !!online?.configured : files.length > 0;

  /** Every action clears the error and holds the busy flag while it runs. */
  const act = async (body: () => Promise<void>) => {
    setError("");
    setBusy(true);
    try {
      await body();
    } finally {
      setBusy(false);
    }
  };

  const choose = (id: SourceId) => {
    setSource(id);
    setFiles([]);
    setOnline(null);
    setColumns([]);
    setMap({});
    setBatchId("");
    setPreview(null);
    setReport(null);
    setError("");
  };

  const browse = () =>
    act(async () => {
      if (!chosen) return;
      try {
        const paths = await pickFiles(fileFilter(chosen));
        if (paths.length > 0) setFiles(paths);
      } catch {
        setError(t("shared.import.dialogFailed"));
      }
    });

  const checkOnline = () =>
    act(async () => {
      try {
        const r = (await api.integrations.getSmartbillCredentials(companyId)) as {
          configured: boolean;
          user?: string | null;
        };
        setOnline({ configured: !!r.configured, user: r.user });
      } catch {
        setOnline(null);
        setError(t("shared.import.credentialsFailed"));
      }
    });

  const stage = async (columnMap: Record<string, string> | null) => {
    try {
      const staged = (await api.importWaveC.stage(
        companyId,
        source,
        isOnline ? [] : files,
        columnMapFor(source, columnMap ?? {}),
      )) as { batchId: string };
      const p = (await api.importWaveC.preview(staged.batchId)) as Preview;
      setBatchId(staged.batchId);
      setPreview(p);
      setStep("preview");
    } catch (err) {
      setError(errorText(err, t("shared.import.stageFailed")));
    }
  };

  const next = () =>
    act(async () => {
      if (step === "source") {
        setStep("input");
        return;
      }
      if (step === "input") {
        if (source === "SAGA_DBF") {
          let found: Column[];
          try {
            found = ((await api.importWaveC.detectColumns(companyId, source, files)) as Column[]) ?? [];
          } catch (err) {
            setError(errorText(err, t("shared.import.detectFailed")));
            return;
          }
          setColumns(found);
          if (found.length > 0) {
            setMap(Object.fromEntries(found.map((c) => [c.name, SKIP])));
            setStep("columns");
            return;
          }
        }
        await stage(null);
        return;
      }
      if (step === "columns") await stage(map);
    });

  const commit = () =>
    act(async () => {
      if (!batchId) return;
      try {
        const r = (await api.importWaveC.commit(batchId, undefined)) as Report;
        setReport(r);
        setStep("commit");
        onImported();
      } catch (err) {
        setError(errorText(err, t("shared.import.commitFailed")));
      }
    });

  const back = () => {
    const to = previousStep(step, source, columns.length > 0);
    if (!to) return;
    setError("");
    setStep(to);
  };

  const nextLabel = busy ? t("shared.import.busy") : t("shared.import.next");
  const entity = (k: string) => t(`shared.import.entities.${k}`);

  return (
    <Modal title={t("shared.import.title")} onClose={onClose} width={760}>
      <div data-testid="import-wizard" className="import-wizard">
        <CloseMark label={t("shared.import.close")} />
        <p className="muted">{t("shared.import.subtitle")}</p>
        <ol className="import-steps">
          {steps.map((s, i) => {
            const passed = steps.indexOf(step) > i;
            return (
              <li key={s} className={s === step ? "current" : passed ? "done" : ""} aria-current={s === step}>
                <span className="import-step-no">{passed ? "✓" : i + 1}</span> {t(`shared.import.steps.${s}`)}
              </li>
            );
          })}
        </ol>
        {error ? (
          <p className="banner danger" role="alert">
            {error}
          </p>
        ) : null}

        {step === "source" ? (
          <div>
            <p>{t("shared.import.chooseSource")}</p>
            <div className="import-sources">
              {SOURCES.map((s) => (
                <button
                  key={s.id}
                  type="button"
                  className={source === s.id ? "card import-source selected" : "card import-source"}
                  aria-pressed={source === s.id}
                  onClick={() => choose(s.id)}
                >
                  <strong>{t(`shared.import.sources.${s.id}.label`)}</strong>
                  <span className="muted small">{t(`shared.import.sources.${s.id}.description`)}</span>
                </button>
              ))}
            </div>
          </div>
        ) : null}

        {step === "input" && isOnline ? (
          <div>
            <p>{t("shared.import.onlineIntro")}</p>
            <button className="btn" disabled={busy} onClick={() => void checkOnline()}>
              {busy ? t("shared.import.busy") : t("shared.import.checkCredentials")}
            </button>
            {online && !online.configured ? <p className="banner warn">{t("shared.import.notConfigured")}</p> : null}
            {online?.configured ? (
              <p className="banner">{t("shared.import.connectedAs", { user: online.user ?? "" })}</p>
            ) : null}
          </div>
        ) : null}
        {step === "input" && !isOnline ? (
          <div>
            <button className="btn" disabled={busy} onClick={() => void browse()}>
              {t("shared.import.chooseFiles")}
            </button>
            {files.length > 0 ? (
              <ul className="import-files mono small" data-testid="import-files">
                {files.map((f) => (
                  <li key={f}>{f}</li>
                ))}
              </ul>
            ) : null}
          </div>
        ) : null}

        {step === "columns" ? (
          <div>
            <p>{t("shared.import.columnsIntro")}</p>
            <table className="table">
              <thead>
                <tr>
                  <th>{t("shared.import.colColumn")}</th>
                  <th>{t("shared.import.colSample")}</th>
                  <th>{t("shared.import.colField")}</th>
                </tr>
              </thead>
              <tbody>
                {columns.map((c) => (
                  <tr key={c.name}>
                    <td className="mono">{c.name}</td>
                    <td>{cell(c.sample)}</td>
                    <td>
                      <select
                        aria-label={c.name}
                        value={map[c.name] ?? SKIP}
                        onChange={(e) => setMap({ ...map, [c.name]: e.target.value })}
                      >
                        {TARGET_FIELDS.map((f) => (
                          <option key={f} value={f}>
                            {f}
                          </option>
                        ))}
                      </select>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        ) : null}

        {step === "preview" && preview ? (
          <div data-testid="import-preview">
            <h3>{t("shared.import.previewTitle")}</h3>
            <table className="table">
              <thead>
                <tr>
                  <th>{t("shared.import.colEntity")}</th>
                  <th className="num">{t("shared.import.state.new")}</th>
                  <th className="num">{t("shared.import.state.matched")}</th>
                  <th className="num">{t("shared.import.state.review")}</th>
                  <th className="num">{t("shared.import.state.error")}</th>
                </tr>
              </thead>
              <tbody>
                {ENTITIES.map(([k]) => {
                  const c = preview.counts?.[k] ?? {};
                  return (
                    <tr key={k} data-entity={k}>
                      <td>{entity(k)}</td>
                      <td className="num">{c.new ?? 0}</td>
                      <td className="num">{c.matched ?? 0}</td>
                      <td className="num">{c.review ?? 0}</td>
                      <td className="num">{c.error ?? 0}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
            <p className="muted small">{t("shared.import.skipNote")}</p>
            {ENTITIES.map(([k, samplesKey]) => {
              const rows = preview[samplesKey] ?? [];
              if (rows.length === 0) return null;
              const fields = Object.keys(rows[0]);
              return (
                <Fragment key={k}>
                  <h4>{entity(k)}</h4>
                  <div className="import-sample">
                    <table className="table small" data-sample={k}>
                      <thead>
                        <tr>
                          {fields.map((f) => (
                            <th key={f}>{f}</th>
                          ))}
                        </tr>
                      </thead>
                      <tbody>
                        {rows.map((r, i) => (
                          <tr key={String(r.id ?? i)}>
                            {fields.map((f) => (
                              <td key={f}>{cell(r[f])}</td>
                            ))}
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  </div>
                </Fragment>
              );
            })}
          </div>
        ) : null}

        {step === "commit" && report ? <CommitReport report={report} /> : null}

        <div className="row end">
          {step !== "source" && step !== "commit" ? (
            <button className="btn" disabled={busy} onClick={back}>
              {t("shared.import.back")}
            </button>
          ) : null}
          <CloseButton label={t("shared.import.close")} />
          {step === "source" ? (
            <button className="btn primary" disabled={!source} onClick={() => void next()}>
              {t("shared.import.next")}
            </button>
          ) : null}
          {step === "input" || step === "columns" ? (
            <button className="btn primary" disabled={busy || (step === "input" && !ready)} onClick={() => void next()}>
              {nextLabel}
            </button>
          ) : null}
          {step === "preview" ? (
            <button className="btn primary" disabled={busy} onClick={() => void commit()}>
              {busy ? t("shared.import.busy") : t("shared.import.commit")}
            </button>
          ) : null}
        </div>
      </div>
    </Modal>
  );
}

function CommitReport({ report }: { report: Report }) {
  const { t } = useTranslation();
  const { list, rest } = firstErrors(report.errors ?? [], 10);
  return (
    <div data-testid="import-report">
      <p className="banner">{t("shared.import.done")}</p>
      <table className="table">
        <thead>
          <tr>
            <th>{t("shared.import.colEntity")}</th>
            <th className="num">{t("shared.import.made.created")}</th>
            <th className="num">{t("shared.import.made.matched")}</th>
            <th className="num">{t("shared.import.made.skipped")}</th>
            <th className="num">{t("shared.import.made.errors")}</th>
          </tr>
        </thead>
        <tbody>
          {ENTITIES.map(([k]) => {
            const m = report[k] ?? { created: 0, matched: 0, skipped: 0, errors: 0 };
            return (
              <tr key={k} data-entity={k}>
                <td>{t(`shared.import.entities.${k}`)}</td>
                <td className="num">{m.created}</td>
                <td className="num">{m.matched}</td>
                <td className="num">{m.skipped}</td>
                <td className="num">{m.errors}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p className="muted small">{t("shared.import.draftNote")}</p>
      {list.length > 0 ? (
        <div data-testid="import-errors">
          <p>
            <b>{t("shared.import.errorsTitle")}</b>
          </p>
          <ul className="plain">
            {list.map((e, i) => (
              // biome-ignore lint/suspicious/noArrayIndexKey: the same text may repeat
              <li key={i}>• {e}</li>
            ))}
          </ul>
          {rest > 0 ? <p className="muted">{t("shared.import.moreErrors", { count: rest })}</p> : null}
        </div>
      ) : null}
    </div>
  );
}
