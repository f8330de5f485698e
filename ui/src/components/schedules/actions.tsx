// What the schedule screens do to their lists: load them, run a change with its texts, delete a row.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { toast } from "../../lib/toast";

/** Runs a change of the list: its success text, then `after`; its failure text otherwise. */
export async function runChange(
  run: () => Promise<unknown>,
  done: string,
  failed: string,
  after: () => Promise<unknown>,
): Promise<void> {
  try {
    await run();
    toast.success(done);
    await after();
  } catch (err) {
    toast.fail(err, failed);
  }
}

/** This month as YYYY-MM, the default period of the schedule screens. */
export const utcMonth = () => new Date().toISOString().slice(0, 7);

/** The screen's list of the company, and a refresh of it after a change. */
export function useScheduleList<T>(key: string, companyId: string, list: (companyId: string) => Promise<T[]>) {
  const qc = useQueryClient();
  const q = useQuery<T[]>({ queryKey: [key, companyId], queryFn: () => list(companyId) });
  return { q, qc, refresh: () => qc.invalidateQueries({ queryKey: [key, companyId] }) };
}

/** The last column: a button deleting the row, with the area's `delete`, `deleted` and `deleteFailed` texts. */
export function DeleteButton({
  area,
  remove,
  after,
}: {
  area: string;
  remove: () => Promise<unknown>;
  after: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  return (
    <button
      className="btn small"
      onClick={() => void runChange(remove, t(`${area}.deleted`), t(`${area}.deleteFailed`), after)}
    >
      {t(`${area}.delete`)}
    </button>
  );
}
